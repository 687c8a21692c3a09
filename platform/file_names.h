// Files the program owns are looked up without regard to letter case in their
// directory, and created in their upper-case spelling.
#pragma once

#include <string>

// The directory the program's own files live in: the one it started in, so
// that changing the current directory (for downloads, capture, the shell)
// never moves them.  Set once at start-up, before other threads run; while it
// is empty (tests, tools) the current directory is meant.
void OwnFilesSetDir(const std::string& dir);
const std::string& OwnFilesDir();

// Returns the path of an existing entry of `dir` whose name matches `name`
// ignoring case (an exact match wins), or dir/name when there is none.  A
// relative dir is taken inside the own-files directory; an empty dir means
// that directory itself (the result has no prefix when none is set).
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// True when some entry of `dir` matches `name` ignoring case.
bool FileExistsNoCase(const std::string& dir, const std::string& name);

// The directory the running program's file is in, "" when unknown.
std::string ExecutableDir();

// A data file installed with the program (KEYLIST, KR.MDM): looked up, in any
// letter case, in the current directory, then in $KRTERM_DATA, then beside
// the program, in ../share/krterm from it (an installed tree moved elsewhere),
// then in the data directory of the install prefix (KR_DATA_DIR,
// /usr/share/krterm for the package).  "" when none holds it.
std::string FindDataFile(const std::string& name);
