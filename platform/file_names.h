// Files the program owns are looked up without regard to letter case in their
// directory, and created in their upper-case spelling.
#pragma once

#include <string>

// Returns the path of an existing entry of `dir` whose name matches `name`
// ignoring case (an exact match wins), or dir/name when there is none.
// An empty dir means the current directory, and the result then has no prefix.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// True when some entry of `dir` matches `name` ignoring case.
bool FileExistsNoCase(const std::string& dir, const std::string& name);
