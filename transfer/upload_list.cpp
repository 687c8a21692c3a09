/*
 * Splits an upload list into names in one pass, a quote flag deciding whether a blank ends the
 * current name.
 */
#include "transfer/upload_list.h"

std::vector<std::string> SplitFileList(const std::string& list) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (c == '"' && quoted && i + 1 < list.size() && list[i + 1] == '"') {
      // Two double quotes inside quotes stand for one in the name.
      word.push_back('"');
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      // Marks a name begun, so an empty pair of quotes gives an empty name while runs of blanks
      // give none.
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}
