// Fatal exits of the key subsystem.
#include "keys/keys_fatal.h"

#include <cstdio>
#include <string>

#include "core/session.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "screen/console.h"

void KeysFatalExit(const char* message) {
  ConPrint("%s", message);
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  HostFatalExit(text);
}

void KeysFileError(const char* kind) {
  char message[80];
  std::snprintf(message, sizeof message, "Sorry: %s while using %s file", "ERROR", kind);
  // During the shutdown there is nothing left to close down: end at once.
  if (ExitInProgress()) ExitAfterFailure(message);
  ConPrint("%s\n\r", message);
  ConPrint("Aborting...\n\r");
  SleepMs(2000);
  SessionCloseDown();
  ExitProgram();
}
