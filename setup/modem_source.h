// The text source of the modem database (data/modems.txt): one modem per
// block of "key value" lines, turned into KR.MDM by the krmdm tool.  The
// format is described at the top of data/modems.txt.
#pragma once

#include <string>
#include <vector>

#include "setup/modem_database.h"

// Parses the text of a modem source.  False, with a message naming the line
// in *error ("line 12: init does not fit its field (60 bytes at most)"), when
// a line is not understood or a value does not fit its field.
bool ModemSourceParse(const std::string& text, std::vector<ModemEntry>* entries, std::string* error);
