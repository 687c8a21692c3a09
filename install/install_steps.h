// The installation step table and the text substitutions its records use.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <span>

namespace orvena {

// What a step does.  The numbers are the record's type field.
enum class StepKind : int {
  End = 0,           // the list ends: the dialog closes as "installed"
  MakeDir = 1,       // create T + directory
  UnpackTarget = 2,  // unpack an archive into T
  UnpackSubdir = 3,  // unpack an archive into T + directory
  DiskChange = 4,    // ask for the disk numbered by the parameter
  StartProgram = 8,  // start T + directory/name with the extra string as parameters
  Completion = 9,    // show the completion box
  Folder = 10,       // create the menu folder
  ProgramObject = 11,  // create a program entry in the folder
  UnpackDll = 12,    // unpack an archive into the DLL directory
};

// One record of the table.  Strings are UTF-8 and never null.
struct Step {
  StepKind kind;
  int parameter;  // unpack kinds: 1 = wait for the unpacker; disk change: the disk
  const char* directory;
  const char* name;
  const char* extra;  // setup string or program parameters; "?S" is the target
  const char* title;
};

// The product's table, in order, ending with a StepKind::End record.
std::span<const Step> ProductSteps();

// The location of the folder created by the table, as program steps name it.
inline constexpr const char* kFolderLocation = "<ORVENA-FOLDER>";

// "?S" stands for the target directory T (with its trailing slash).
QString ReplaceFirstTarget(const QString& text, const QString& target);
QString ReplaceAllTarget(const QString& text, const QString& target);

// `path` with one trailing slash (unchanged when it has one).
QString WithSlash(const QString& path);

// "KEY=VALUE;KEY=VALUE;" into its pairs (keys upper-cased, empty parts skipped).
QMap<QString, QString> ParseSetup(const QString& setup);

// Program parameters as arguments: split on blanks (empty pieces dropped),
// then "?S" replaced by T in the pieces (every one, or only the first
// occurrence), so a target holding blanks stays one argument.
QStringList ParameterArguments(const QString& parameters, const QString& target, bool every);

// A program entry: what it runs, with which arguments, where, and its icon.
struct ProgramEntry {
  QString title;
  QString program;
  QStringList arguments;
  QString startDir;
  QString icon;  // empty: none
};

// The entry a program-object step makes: T + directory/name started in
// T + directory, with the PARAMETERS and ICONFILE of the step's extra string
// (every "?S" there replaced by T).
ProgramEntry ProgramObjectEntry(const Step& step, const QString& target);

}  // namespace orvena
