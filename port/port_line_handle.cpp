// Lending the line's descriptor to another program.
#include "port/port_line_handle.h"

#include "port/port_state.h"

int PortWithLineHandle(const std::function<int(int fd)>& use) {
  std::shared_lock<std::shared_mutex> device(gPort.deviceMutex);
  int fd = PortReadableFdLocked();
  if (fd < 0) return -1;
  if (!gPort.modem) return use(fd);
  // The program reads the modem's end of the line, so the modem brings
  // everything there while the program has it.
  gPort.modem->HoldRelay(true);
  int result = use(gPort.fd);
  gPort.modem->HoldRelay(false);
  return result;
}
