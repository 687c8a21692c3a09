// The script state and the small readers of script arguments.
#include "rexx/script_state.h"

#include <cctype>
#include <cstdlib>

ScriptState gScript;

std::string CaretDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '^' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // The caret and the character after it become one byte, the character upper-cased minus 64:
    // "^m" gives 77 - 64 = 13 and "^[" gives 91 - 64 = 27, while the & 0xFF turns a character
    // below '@' such as '?' (63) into 255.
    char next = text[++i];
    if (next == '^')
      out += '^';
    else
      out += static_cast<char>((std::toupper(static_cast<unsigned char>(next)) - 64) & 0xFF);
  }
  return out;
}

long ScriptNumber(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  long value = std::strtol(p, &end, 10);
  // strtol leaves end at p when no digits follow, which is how "" or "abc" give 0; whatever
  // follows the digits, such as ".0" in "5.0", is ignored.
  return end == p ? 0 : value;
}

bool ScriptFlag(const std::string& text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "ON" || upper == "TRUE" || upper == "1";
}

void ScriptStateReset() {
  gScript.timeout = 60;
  gScript.echoBack = false;
  gScript.pacing = 0;
  gScript.localOnly = false;
  gScript.running = false;
  gScript.haltRequested = false;
  gScript.chainPending = false;
  gScript.transferList.clear();
}
