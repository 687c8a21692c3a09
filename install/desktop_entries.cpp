/*
 * Writes freedesktop menu files: for a folder, a directory entry and a merged menu; for a program,
 * an application .desktop entry. Every file name is built from ObjectId, so writing the same
 * object again overwrites its file. The folder's menu includes the category X-<object id of
 * location>, and each program entry lists that same category, which is how programs appear under
 * their folder. Values go through EscapeValue, and Exec arguments are quoted by QuoteExecArgument
 * before that escaping.
 */
#include "install/desktop_entries.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "install/install_steps.h"

namespace orvena {

namespace {

// Escapes of a desktop entry's string values.
QString EscapeValue(const QString& value) {
  QString out;
  for (QChar c : value) {
    // Only backslash, newline, tab and CR are escaped. Every other character, non-ASCII included,
    // passes through and is written as UTF-8.
    if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
    else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
    else if (c == QLatin1Char('\t')) out += QLatin1String("\\t");
    else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
    else out += c;
  }
  return out;
}

// An empty path stays empty, so the callers' isEmpty checks leave out the Path= or Icon= line.
QString CleanPath(const QString& path) { return path.isEmpty() ? path : QDir::cleanPath(path); }

// For example, a location of "<MY FOLDER>" gives the category "X-my-folder".
QString CategoryOf(const QString& location) { return QStringLiteral("X-") + ObjectId(location); }

bool Save(const QString& dir, const QString& fileName, const QByteArray& bytes) {
  if (!QDir().mkpath(dir)) return false;
  QSaveFile file(QDir(dir).filePath(fileName));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  // commit replaces the target file only if every write succeeded, so a failed save leaves any
  // earlier file in place and returns false.
  return file.commit();
}

}  // namespace

QString ApplicationsDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/applications");
}

QString DirectoriesDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/desktop-directories");
}

QString MergedMenusDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/menus/applications-merged");
}

QString QuoteExecArgument(const QString& argument) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString arg = argument;
  // '%' is doubled before the quoting test. For example, "50%" becomes "50%%" and stays unquoted,
  // while "a b" becomes "\"a b\"".
  arg.replace(QLatin1Char('%'), QLatin1String("%%"));
  bool quote = arg.isEmpty();
  // An empty argument is always quoted, as "", so it still counts as one argument.
  for (QChar c : arg) quote = quote || kReserved.contains(c);
  if (!quote) return arg;
  QString out = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  return out + QLatin1Char('"');
}

QString ExecValue(const QStringList& argv) {
  QStringList quoted;
  for (const QString& a : argv) quoted << QuoteExecArgument(a);
  // Escaping runs after quoting. An argument a\b is quoted as "a\\b" and then stored as "a\\\\b"
  // in the file.
  return EscapeValue(quoted.join(QLatin1Char(' ')));
}

QString ObjectId(const QString& name) {
  QString out;
  // Lower-cased ASCII letters and digits are kept; any other run becomes a single '-'. A leading
  // run is dropped, and a trailing '-' is trimmed below. For example, "My Folder!" gives
  // "my-folder". Non-ASCII letters count as other characters.
  for (QChar c : name.toLower()) {
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      out += c;
    else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-')))
      out += QLatin1Char('-');
  }
  while (out.endsWith(QLatin1Char('-'))) out.chop(1);
  return out;
}

QString ProgramEntryPath(const QString& title) {
  return QDir(ApplicationsDir()).filePath(QStringLiteral("orvena-") + ObjectId(title) +
                                          QStringLiteral(".desktop"));
}

bool WriteFolder(const QString& title, const QMap<QString, QString>& setup) {
  const QString location = setup.value(QStringLiteral("OBJECTID"));
  const QString id = ObjectId(location);
  // A location with no ASCII letter or digit gives an empty id, and then nothing is written.
  if (id.isEmpty()) return false;
  const QString dirFile = id + QStringLiteral(".directory");

  QString entry = QStringLiteral("[Desktop Entry]\nType=Directory\nName=") + EscapeValue(title) +
                  QLatin1Char('\n');
  const QString icon = CleanPath(setup.value(QStringLiteral("ICONFILE")));
  if (!icon.isEmpty()) entry += QStringLiteral("Icon=") + EscapeValue(icon) + QLatin1Char('\n');
  if (!Save(DirectoriesDir(), dirFile, entry.toUtf8())) return false;

  const QString menu =
      QStringLiteral(
          "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
          "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>%1</Name>\n"
          "    <Directory>%2</Directory>\n    <Include>\n      <Category>%3</Category>\n"
          "    </Include>\n  </Menu>\n</Menu>\n")
          .arg(title.toHtmlEscaped(), dirFile.toHtmlEscaped(), CategoryOf(location));
  return Save(MergedMenusDir(), id + QStringLiteral(".menu"), menu.toUtf8());
}

bool WriteProgram(const QString& location, const ProgramEntry& program) {
  const QString exe = CleanPath(program.program);
  if (exe.isEmpty()) return false;
  QStringList argv;
  // The suffix test ignores case, and the interpreter becomes the first word of Exec, ahead of the
  // program path.
  if (exe.endsWith(QLatin1String(".CMD"), Qt::CaseInsensitive)) argv << QStringLiteral("rexx");
  argv << exe << program.arguments;

  QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
                  EscapeValue(program.title) + QStringLiteral("\nExec=") + ExecValue(argv) +
                  QLatin1Char('\n');
  const QString dir = CleanPath(program.startDir);
  if (!dir.isEmpty()) entry += QStringLiteral("Path=") + EscapeValue(dir) + QLatin1Char('\n');
  const QString icon = CleanPath(program.icon);
  if (!icon.isEmpty()) entry += QStringLiteral("Icon=") + EscapeValue(icon) + QLatin1Char('\n');
  entry += QStringLiteral("Categories=") + CategoryOf(location) + QStringLiteral(";\n");

  // The file name comes from the title alone, not the location. Two programs with the same title
  // therefore write the same file, and the last write wins.
  const QFileInfo info(ProgramEntryPath(program.title));
  return Save(info.absolutePath(), info.fileName(), entry.toUtf8());
}

}  // namespace orvena
