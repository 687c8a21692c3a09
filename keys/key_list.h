// KEYLIST: the installed list of key names and codes, one "name hexcode" per
// line.  Its order is the order of the records of a new macro file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KeyListEntry {
  std::string name;
  uint16_t code;
};

// Where KEYLIST is found: the current directory (any letter case), the
// directory in the environment variable KRTERM_DATA, the executable's
// directory, <executable dir>/../share/krterm, then the installed data
// directory (FindDataFile in platform/file_names.h).  Empty when none holds it.
std::string KeyListPath();

// Reads every entry of KEYLIST; false when it cannot be opened.
bool KeyListRead(std::vector<KeyListEntry>* entries);
// As KeyListRead, but a missing KEYLIST ends the program with
// "Sorry: File KEYLIST could not be opened." and exit code 1.
std::vector<KeyListEntry> KeyListReadOrExit();

// The KEYLIST name of a key code, "" when the code is not listed.  A missing
// KEYLIST ends the program as above.
std::string KeyListNameOf(uint16_t code);
