// The settings a script reads with GetKR and changes with SetKR: the script
// state, configuration fields (changed in memory only), the line, capture and
// log, files, and the "Dialer..." keywords on the selected phone book entry.
#pragma once

#include <string>

// The value of a keyword as text ("" for an unknown one).  Keywords match in
// any letter case.
std::string ScriptGetSetting(const std::string& keyword);
// Changes a setting; file is the optional third argument (CAPTURE, LOG), null
// when not given.  An unknown keyword changes nothing.
void ScriptSetSetting(const std::string& keyword, const std::string& value, const std::string* file);
