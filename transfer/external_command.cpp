// Expanding the command template of an external protocol entry.
#include "transfer/external_command.h"

#include <cctype>

#include "platform/child_process.h"

std::string ProtocolCommandWord(const std::string& name) {
  // An empty name is never plain, so it is quoted rather than vanishing from the command line; for
  // example "a b.txt" holds a space and goes through ShellQuote.
  bool plain = !name.empty();
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && std::string("_-./+,:=@").find(c) == std::string::npos) plain = false;
  }
  return plain ? name : ShellQuote(name);
}

std::string ExpandProtocolCommand(const std::string& commandTemplate, const ProtocolCommandValues& values,
                                  bool* usedSpeed) {
  if (usedSpeed) *usedSpeed = false;
  std::string out;
  for (size_t i = 0; i < commandTemplate.size(); ++i) {
    char c = commandTemplate[i];
    char code = i + 1 < commandTemplate.size() ? commandTemplate[i + 1] : '\0';
    // A '%' followed by anything but 0..3, or ending the template, is copied as it stands: "%5"
    // stays "%5", and "%%1" gives '%' and then the speed.
    if (c != '%' || code < '0' || code > '3') {
      out.push_back(c);
      continue;
    }
    // Steps over the code digit, so the replacement is appended and never scanned again.
    ++i;
    switch (code) {
      case '0':
        out += std::to_string(values.port);
        break;
      case '1':
        out += std::to_string(values.speed);
        if (usedSpeed) *usedSpeed = true;
        break;
      case '2':
        for (size_t f = 0; f < values.files.size(); ++f) {
          if (f) out.push_back(' ');
          out += ProtocolCommandWord(values.files[f]);
        }
        break;
      case '3':
        if (values.lineHandle >= 0) out += std::to_string(values.lineHandle);
        break;
    }
  }
  return out;
}
