// Fatal exits of the key subsystem.
#include "keys/keys_fatal.h"

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "screen/console.h"

namespace {
// Null until the core installs a handler with KeysSetFileErrorExit. KeysFileError then uses its
// own exit.
void (*gFileErrorExit)(const char* kind) = nullptr;
}  // namespace

void KeysFatalExit(const char* message) {
  ConPrint("%s", message);
  // The console copy keeps its line ends. The text for HostFatalExit has every trailing CR and LF
  // removed.
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  HostFatalExit(text);
}

void KeysSetFileErrorExit(void (*exit)(const char* kind)) { gFileErrorExit = exit; }

void KeysFileError(const char* kind) {
  // If the installed handler returns, the fallback exit below still runs.
  if (gFileErrorExit) gFileErrorExit(kind);
  char message[80];
  std::snprintf(message, sizeof message, "Sorry: %s while using %s file", "ERROR", kind);
  HostFatalExit(message);
}
