// Menu folders and program entries as freedesktop desktop entries under the
// user's data directory.  Each entry's file name comes from its object id, so
// writing the same object again replaces it.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "install/install_steps.h"

namespace orvena {

// $XDG_DATA_HOME/applications, $XDG_DATA_HOME/desktop-directories and
// $XDG_CONFIG_HOME/menus/applications-merged (looked up on every call).
QString ApplicationsDir();
QString DirectoriesDir();
QString MergedMenusDir();

// One argument of an Exec line, quoted when it holds a reserved character,
// with '%' doubled.
QString QuoteExecArgument(const QString& argument);

// An Exec value (arguments joined by blanks) with the string escapes of a
// desktop entry value applied.
QString ExecValue(const QStringList& argv);

// The object id of a location such as "<ORVENA-FOLDER>" or of a program
// entry's title: lower case, runs of other characters as one '-'.
QString ObjectId(const QString& name);

// The menu folder: the folder's directory entry and a merged menu that shows
// the entries of its category under it.  `setup` holds OBJECTID and ICONFILE.
bool WriteFolder(const QString& title, const QMap<QString, QString>& setup);

// A program entry in the folder at `location`.  A program whose name ends
// in ".CMD" is a REXX program and runs through the `rexx` interpreter.
bool WriteProgram(const QString& location, const ProgramEntry& program);

// The file a program entry of this title is written to.
QString ProgramEntryPath(const QString& title);

}  // namespace orvena
