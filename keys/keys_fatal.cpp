// Fatal exits of the key subsystem.
#include "keys/keys_fatal.h"

#include <unistd.h>

#include <cstdio>

#include "core/session.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "screen/console.h"

void KeysFatalExit(const char* message) {
  ConPrint("%s", message);
  HostStop();
  std::fprintf(stderr, "krterm: %s\n", message);
  std::fflush(stderr);
  _exit(1);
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
