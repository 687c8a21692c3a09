// The check of a loaded configuration record: every field is held against
// what it can hold, so a damaged or foreign KR.CFG cannot run the session
// with random colours, a port that does not exist or unterminated texts.
#pragma once

#include <string>
#include <vector>

// Replaces each field of gConfig that holds a value it cannot have by the
// value a new configuration has (`editor` for the Editor field), and returns
// the names of the fields it replaced, in record order.
std::vector<std::string> ConfigRepair(const std::string& editor);

// The names as one readable list: "Port, Emulation and StatusLineFg".
std::string ConfigFieldList(const std::vector<std::string>& names);
