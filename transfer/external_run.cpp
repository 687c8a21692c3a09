// Running external protocol programs on the line.
#include "transfer/external_run.h"

#include "config/config.h"
#include "platform/clock.h"
#include "port/port_driver.h"
#include "port/port_line_handle.h"
#include "transfer/external_command.h"

namespace {

ExternalLauncher gLaunch = nullptr;
void (*gShellError)() = nullptr;

}  // namespace

void ExternalSetLauncher(ExternalLauncher launch, void (*shellError)()) {
  gLaunch = launch;
  gShellError = shellError;
}

int ExternalRunCommands(const std::string& command1, const std::string& command2,
                        const std::vector<std::string>& names) {
  if (!gLaunch) return 1;
  ProtocolCommandValues values;
  values.port = gConfig.Line.Port;
  values.speed = gConfig.Line.Speed;
  values.files = names;
  values.lineHandle = kLineHandleInProgram;
  int launched = 0;
  bool failed = false;
  for (const std::string& command : {command1, command2}) {
    if (command.empty()) continue;
    bool usedSpeed = false;
    std::string line = ExpandProtocolCommand(command, values, &usedSpeed);
    // Programs told the speed set the line themselves: give it a moment.
    if (usedSpeed) SleepMs(1000);
    int status = 0, started = 0;
    PortReaderSuspend();
    bool lineOpen = PortWithLineHandle([&](int fd) {
                       started = gLaunch(line, fd, &status);
                       return 0;
                     }) == 0;
    PortReaderResume();
    // Without a line there is nothing to run the program on.
    if (!lineOpen) return 1;
    launched += started;
    if (started < 0 || status != 0) failed = true;
  }
  if (launched < 0 && gShellError) gShellError();
  return failed ? 1 : 0;
}
