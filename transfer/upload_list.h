// The text of an upload list, as the batch send list writes it and scripts
// give it: file names separated by blanks, a name with blanks in double
// quotes, and two double quotes inside quotes for one in the name.
#pragma once

#include <string>
#include <vector>

// The names of an upload list, in order.
std::vector<std::string> SplitFileList(const std::string& list);
