// The macro interpreter.
#include "keys/macro_run.h"

#include <cstring>
#include <string>

#include "config/config.h"
#include "keys/macro_file.h"
#include "port/port_driver.h"

namespace {

// Pending plain text goes out in one paced send and the buffer is emptied, so text before a
// command reaches the port before the command runs; an empty buffer sends nothing.
void SendCollected(std::string* collected) {
  if (collected->empty()) return;
  int pacing = gConfig.Options.MacroPacing;
  PortSendString(collected->c_str(), pacing);
  collected->clear();
}

}  // namespace

void MacroSetCommandRunner(void (*run)(const char* name)) { gMacros.runCommand = run; }

void MacroRun(const char* text) {
  if (!text) return;
  std::string collected;
  const char* p = text;
  while (*p) {
    if (*p != '{') {
      collected += *p++;
      continue;
    }
    SendCollected(&collected);
    const char* close = std::strchr(p + 1, '}');
    std::string name = close ? std::string(p + 1, close) : std::string(p + 1);
    if (gMacros.runCommand) gMacros.runCommand(name.c_str());
    // With no closing brace, p jumps to the terminating NUL and the loop ends; "AB{X" sends "AB",
    // then runs "X".
    p = close ? close + 1 : p + std::strlen(p);
  }
  SendCollected(&collected);
}
