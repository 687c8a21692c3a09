/*
 * Holds the product's step table and the string helpers its records need. The table is a constant
 * array handed out as a span. The install dialog runs it in order and applies WithSlash,
 * ParseSetup, ReplaceFirstTarget and ParameterArguments to its fields, while ProgramObjectEntry
 * turns a program-object record into a ProgramEntry. "?S" in a record stands for the target
 * directory T, which carries a trailing slash, so text such as "?SCONFIG" becomes a path inside T.
 */
#include "install/install_steps.h"

#include <array>

namespace orvena {

namespace {

using K = StepKind;

// Program files are executables without a suffix; icons are PNG files.
constexpr std::array kSteps{
    Step{K::MakeDir, 0, "CONFIG", "", "", ""},
    Step{K::MakeDir, 0, "PROT", "", "", ""},
    Step{K::MakeDir, 0, "MAKRO", "", "", ""},
    Step{K::MakeDir, 0, "TELE", "", "", ""},
    Step{K::MakeDir, 0, "SEITE", "", "", ""},
    Step{K::MakeDir, 0, "FILM", "", "", ""},
    Step{K::MakeDir, 0, "REXX", "", "", ""},
    Step{K::UnpackSubdir, 1, "CONFIG", "BUNDLE0", "", "Highlight-Demo"},
    Step{K::UnpackTarget, 1, "", "BUNDLE1", "", "Systemdateien"},
    Step{K::UnpackSubdir, 1, "CONFIG", "BUNDLE2", "", "Konfigurationsdateien"},
    Step{K::UnpackSubdir, 1, "MAKRO", "BUNDLE3", "", "Makro-Beispiele"},
    Step{K::UnpackSubdir, 1, "REXX", "BUNDLE4", "", "Rexx-Beispiele"},
    Step{K::UnpackDll, 1, "", "BUNDLE5", "", "Rexx-DLL"},
    Step{K::Folder, 0, "", "", "OBJECTID=<ORVENA-FOLDER>;ICONFILE=?SORVENCO.png", "ORVENA Btx"},
    Step{K::ProgramObject, 0, "REXX", "BEWEGUNG.CMD", "ICONFILE=?SREXXICO.png", "REXX-Beispiel"},
    Step{K::ProgramObject, 0, "CONFIG", "INSTDEMO",
         "PARAMETERS=/H?SCONFIG/ORVENA.HLP /S3040 /E3058 /D15000;", "ORVENA Features"},
    Step{K::ProgramObject, 0, "CONFIG", "INSTDEMO",
         "PARAMETERS=/H?SCONFIG/ORVENA.HLP /S1007 /E1007 /D1000;ICONFILE=?S/BESTELL.png", "Bestellung"},
    Step{K::ProgramObject, 0, "CONFIG", "INSTDEMO",
         "PARAMETERS=/H?SCONFIG/ORVENA.HLP /S1008 /E1008 /D1000;ICONFILE=?S/REXXICO.png",
         "REXX Information"},
    Step{K::Completion, 0, "", "", "", ""},
    Step{K::StartProgram, 0, "CONFIG", "INSTDEMO", "/H?SCONFIG/ORVENA.HLP /S3040 /E3058 /D15000", ""},
    Step{K::End, 0, "", "", "", ""},
};
// Catches a record added or removed without the count being updated; End closes the dialog, so
// records placed after it would never run.
static_assert(kSteps.size() == 21);

}  // namespace

std::span<const Step> ProductSteps() { return kSteps; }

QString ReplaceFirstTarget(const QString& text, const QString& target) {
  QString out = text;
  // Only the first occurrence is replaced: "?SA ?SB" with T "/t/" gives "/t/A ?SB".
  const qsizetype at = out.indexOf(QLatin1String("?S"));
  if (at >= 0) out.replace(at, 2, target);
  return out;
}

QString ReplaceAllTarget(const QString& text, const QString& target) {
  QString out = text;
  return out.replace(QLatin1String("?S"), target);
}

QString WithSlash(const QString& path) {
  // An empty path becomes "/".
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QMap<QString, QString> ParseSetup(const QString& setup) {
  QMap<QString, QString> out;
  for (const QString& part : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    // A part with no '=' or one that starts with '=' has no key and is dropped. Only the first '='
    // splits, so a value may contain more of them. Keys are trimmed and upper-cased, while values
    // are kept as they are; for a repeated key the last value wins.
    if (eq <= 0) continue;
    out.insert(part.left(eq).trimmed().toUpper(), part.mid(eq + 1));
  }
  return out;
}

QStringList ParameterArguments(const QString& parameters, const QString& target, bool every) {
  QStringList args = parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (QString& arg : args) {
    // With every false, only the first argument that contains "?S" is changed, and only its first
    // "?S": "/H?SX /I?SY" with T "/t/" gives "/H/t/X" and "/I?SY".
    if (!arg.contains(QLatin1String("?S"))) continue;
    if (every) {
      arg = ReplaceAllTarget(arg, target);
    } else {
      arg = ReplaceFirstTarget(arg, target);
      break;
    }
  }
  return args;
}

ProgramEntry ProgramObjectEntry(const Step& step, const QString& target) {
  const QString dir = target + QString::fromUtf8(step.directory);
  const QMap<QString, QString> setup = ParseSetup(QString::fromUtf8(step.extra));
  ProgramEntry entry;
  entry.title = QString::fromUtf8(step.title);
  // Directory "REXX" and name "BEWEGUNG.CMD" with T "/opt/ORVENA/" give
  // "/opt/ORVENA/REXX/BEWEGUNG.CMD".
  entry.program = dir + QLatin1Char('/') + QString::fromUtf8(step.name);
  // A missing PARAMETERS or ICONFILE key yields an empty string, which means no arguments or no
  // icon.
  entry.arguments = ParameterArguments(setup.value(QStringLiteral("PARAMETERS")), target, true);
  entry.startDir = dir;
  entry.icon = ReplaceAllTarget(setup.value(QStringLiteral("ICONFILE")), target);
  return entry;
}

}  // namespace orvena
