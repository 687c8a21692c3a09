// The plain-text transfers' commands.
#include "transfer/ascii_command.h"

#include <cstring>

std::string AsciiExpandCommand(const std::string& command, const std::string& pathOrList, int port, long speed) {
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    // A % is replaced only when a 0, 1 or 2 follows it, so a % at the very end is copied as it is.
    // "%%2" gives a % followed by the list: the first % is copied, and the second one starts the
    // code.
    if (command[i] == '%' && i + 1 < command.size()) {
      char which = command[i + 1];
      if (which == '0' || which == '1' || which == '2') {
        out += which == '0' ? std::to_string(port) : which == '1' ? std::to_string(speed) : pathOrList;
        ++i;
        continue;
      }
    }
    out.push_back(command[i]);
  }
  return out;
}

std::string AsciiCommandFile(const std::string& command, const char* marker) {
  size_t at = command.find(marker);
  if (at == std::string::npos) return "";
  at += std::strlen(marker);
  // Only one blank after the marker is skipped. "@ASCII  a.txt" gives " a.txt". The first
  // occurrence of the marker is the one used.
  if (at < command.size() && command[at] == ' ') ++at;
  return command.substr(at);
}
