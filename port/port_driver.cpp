// Opening and closing the line and the line control requests, mapped onto
// termios (serial ports), the virtual modem (COMn set to "modem") or a
// Unix-domain socket (Port 9).  Requests that only make sense for a serial
// port return at once on a socket line and on the virtual modem, which takes
// DTR and the speed and reports its carrier; every request does nothing
// while no device is open.
#include "port/port_driver.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <mutex>
#include <shared_mutex>

#include "config/config.h"
#include "platform/socket_line.h"
#include "port/port_state.h"

PortState gPort;

namespace {

using SharedLock = std::shared_lock<std::shared_mutex>;
using ExclusiveLock = std::unique_lock<std::shared_mutex>;

// Runs fn(fd) on the open serial port; false when there is none.
template <typename Fn>
bool WithSerial(Fn fn) {
  SharedLock lock(gPort.deviceMutex);
  int fd = gPort.fd.load();
  if (fd < 0 || gPort.pipeMode || gPort.modemMode) return false;
  fn(fd);
  return true;
}

// Runs fn(modem) on the open virtual modem; false when there is none.
template <typename Fn>
bool WithModem(Fn fn) {
  SharedLock lock(gPort.deviceMutex);
  if (!gPort.modem) return false;
  fn(*gPort.modem);
  return true;
}

SerialParity TranslateParity(int parity) {
  switch (parity) {
    case 1: return SerialParity::Even;
    case 2: return SerialParity::Odd;
    default: return SerialParity::None;
  }
}

// Saves or restores port's own settings on a descriptor of our own when the
// port is not the open one.  The virtual modem has no settings to keep.
bool WithPortDescriptor(int port, bool (*fn)(int fd)) {
  {
    SharedLock lock(gPort.deviceMutex);
    if (port == gPort.openPort && gPort.modemMode) return true;
    if (port == gPort.openPort && !gPort.pipeMode && gPort.fd >= 0) return fn(gPort.fd);
  }
  char path[256];
  SerialPathFor(port, path, sizeof path);
  if (VirtualModemPath(path)) return true;
  int fd = SerialOpen(path);
  if (fd < 0) return false;
  bool ok = fn(fd);
  LineClose(fd);
  return ok;
}

// A socket line's name: the path, after an optional character set
// ("utf8:", "utf-8:" or "cp437:", the default) and an optional "telnet:".
struct SocketLineName {
  std::string path;
  bool utf8 = false;
  bool telnet = false;
};

bool TakePrefix(std::string_view* text, std::string_view prefix) {
  if (text->size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>((*text)[i])) != prefix[i]) return false;
  text->remove_prefix(prefix.size());
  return true;
}

SocketLineName ParseSocketLineName(std::string_view name) {
  SocketLineName parsed;
  if (TakePrefix(&name, "utf8:") || TakePrefix(&name, "utf-8:"))
    parsed.utf8 = true;
  else
    TakePrefix(&name, "cp437:");
  parsed.telnet = TakePrefix(&name, "telnet:");
  parsed.path = std::string(name);
  return parsed;
}

// Closes the device; the caller holds deviceMutex exclusively.
void CloseDeviceLocked() {
  int fd = gPort.fd.exchange(-1);
  if (fd >= 0 && !gPort.pipeMode && !gPort.modemMode && gPort.savedPort == gPort.openPort)
    SerialRestoreState(fd, gPort.saved);
  LineClose(fd);
  gPort.modem.reset();  // hangs up and ends the modem thread
  gPort.pipeCall.reset();
  gPort.modemMode = false;
  gPort.pipeConnected = false;
}

// Opens the device for port; the caller holds deviceMutex exclusively.
void OpenDeviceLocked(int port) {
  gPort.xoffReceived = false;
  gPort.pipeConnected = false;
  if (port == 9) {
    // The socket path is kept to the first 80 characters.
    size_t length = strnlen(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName);
    length = std::min(length, sizeof gPort.deviceName - 1);
    std::memcpy(gPort.deviceName, gConfig.Line.PipeName, length);
    gPort.deviceName[length] = '\0';
    gPort.pipeMode = true;
    SocketLineName name = ParseSocketLineName(gPort.deviceName);
    gPort.pipeUtf8 = name.utf8;
    int fd = -1;
    fd = SocketConnect(name.path.c_str());
    // A telnet socket line: the modem thread speaks telnet over the connection.
    if (fd >= 0 && name.telnet) gPort.pipeCall = VirtualModem::OpenCall(fd, true, &fd);
    gPort.fd = fd;
    gPort.openPort = fd >= 0 ? 9 : 0;
    gPort.pipeConnected = fd >= 0;
  } else {
    std::snprintf(gPort.deviceName, sizeof gPort.deviceName, "COM%d", port);
    gPort.pipeMode = false;
    int fd = -1;
    char path[256] = "";
    if (port >= 1 && port <= 8) SerialPathFor(port, path, sizeof path);
    if (VirtualModemPath(path)) {
      gPort.modem = VirtualModem::Open(path, &fd, PortReaderNotify);
      gPort.modemMode = gPort.modem != nullptr;
      gPort.savedPort = 0;
    } else if (port >= 1 && port <= 8) {
      fd = SerialOpen(path);
    }
    if (fd >= 0 && !gPort.modemMode) {
      // The device's own settings are read before anything is changed.
      gPort.savedPort = SerialSaveState(fd, &gPort.saved) ? port : 0;
      SerialSetRaw(fd);
    }
    gPort.fd = fd;
    gPort.openPort = fd >= 0 ? port : 0;
  }
  if (gPort.fd >= 0) ++gPort.deviceOpens;
}

}  // namespace

void PortOpen(int port, int32_t speed, int parity, int dataBits, int stopBits) {
  int open = gPort.openPort;
  bool stays = port == open && port != 0 &&
               (port != 9 || (std::strcmp(gConfig.Line.PipeName, gPort.deviceName) == 0 && gPort.pipeConnected));
  if (!stays) {
    if (open != 0) PortClose();
    {
      ExclusiveLock lock(gPort.deviceMutex);
      OpenDeviceLocked(port);
    }
    PortReaderNotify();
  }
  if (gPort.openPort == 0 || gPort.pipeMode) return;

  gPort.refusedSpeed = gPort.actualSpeed = 0;
  // The virtual modem takes any speed for its CONNECT answers.
  WithModem([&](VirtualModem& modem) {
    if (speed > 0) {
      modem.SetSpeed(speed);
    } else {
      gPort.refusedSpeed = -1;
      gPort.actualSpeed = modem.Speed() > 0 ? modem.Speed() : -1;
    }
  });
  WithSerial([&](int fd) {
    // A speed the driver refuses or changes is noted for the start-up screen.
    bool taken = SerialSetRate(fd, speed);
    int32_t actual = SerialGetRate(fd);
    if (!taken || actual != speed) {
      gPort.refusedSpeed = speed == 0 ? -1 : speed;
      gPort.actualSpeed = actual;
    }
    SerialSetLine(fd, dataBits, TranslateParity(parity), stopBits == 2 ? 2 : 1);
  });
  PortRaiseDtr();
  gPort.rtsCtsOn = gConfig.Line.RtsCts != 0;
  PortSetDcb();
  PortCheckCts();
  PortFifoOn();
}

std::string PortSpeedNotice() {
  if (gPort.refusedSpeed == 0) return "";
  std::string asked = gPort.refusedSpeed < 0 ? "0" : std::to_string(gPort.refusedSpeed);
  if (gPort.actualSpeed > 0)
    return "The port does not take " + asked + " bps: the line runs at " + std::to_string(gPort.actualSpeed) + " bps";
  return "The port does not take " + asked + " bps";
}

void PortClose() {
  if (gPort.openPort == 0) return;
  gPort.closing = true;
  {
    ExclusiveLock lock(gPort.deviceMutex);
    CloseDeviceLocked();
    gPort.openPort = 0;
  }
  gPort.closing = false;
  PortReaderNotify();
}

int PortCurrent() { return gPort.openPort; }
const char* PortDeviceName() { return gPort.deviceName; }
bool PortPipeMode() { return gPort.pipeMode; }

bool PortLineUtf8() {
  if (gPort.pipeMode) return gPort.pipeUtf8;
  SharedLock lock(gPort.deviceMutex);
  return gPort.modem && gPort.modem->LineUtf8();
}

size_t PortStreamBytes() {
  constexpr size_t kTerminal = 4096, kSocket = 16384;
  if (gPort.pipeMode) return kSocket;
  SharedLock lock(gPort.deviceMutex);
  if (gPort.modem) return gPort.modem->TerminalCall() ? kTerminal : kSocket;
  return kTerminal;
}

bool PortSerialLine() {
  return WithSerial([](int) {});
}

int PortSaveState(int port) {
  if (port >= 9) return 0;
  bool ok = WithPortDescriptor(port, [](int fd) { return SerialSaveState(fd, &gPort.saved); });
  gPort.savedPort = ok ? port : 0;
  return ok ? 0 : 1;
}

int PortRestoreState(int port) {
  if (port >= 9) return 0;
  if (gPort.savedPort != port) return 1;
  return WithPortDescriptor(port, [](int fd) { return SerialRestoreState(fd, gPort.saved); }) ? 0 : 1;
}

// DTR stays on; RTS is raised, or handed to the hardware handshake; the
// kernel sends XON/XOFF for our input when XON/XOFF is on (our output side is
// handled by the reader and PortWrite).
void PortSetDcb() {
  WithSerial([](int fd) {
    SerialSetFlowControl(fd, gPort.rtsCtsOn, gPort.xonXoffOn);
    SerialSetDtr(fd, true);
    if (!gPort.rtsCtsOn) SerialSetRts(fd, true);
  });
}

void PortSetXonXoff(int on) {
  if (gPort.pipeMode) return;
  gPort.xonXoffOn = on != 0;
  if (!gPort.xonXoffOn) gPort.xoffReceived = false;
  PortSetDcb();
}

int PortXonXoff() { return gPort.xonXoffOn ? 1 : 0; }

// termios has no control over a UART's FIFO, so there is never one to report.
int PortFifoOn() {
  if (gPort.noFifo) PortFifoOff();
  return 0;
}

int PortRtsCtsOn() { return gPort.rtsCtsOn ? 1 : 0; }

void PortNoFifo() { gPort.noFifo = true; }
void PortFifoOff() {}

int PortCheckCts() {
  gPort.rtsCtsOn = gConfig.Line.RtsCts != 0;
  if (gPort.pipeMode) return 1;
  PortSetDcb();
  if (!gPort.rtsCtsOn) return 1;  // CTS is not needed
  PortSleep(50);
  if (PortModemStatus() & kSignalCts) return 1;
  PortSleep(250);
  if (PortModemStatus() & kSignalCts) return 1;
  gPort.rtsCtsOn = false;
  PortSetDcb();
  return 0;
}

void PortRaiseDtr() {
  if (WithModem([](VirtualModem& modem) { modem.SetDtr(true); })) return;
  WithSerial([](int fd) { SerialSetDtr(fd, true); });
}

// The virtual modem has acted on the drop (hung up, with &D2) when this
// returns.
void PortDropDtr() {
  if (WithModem([](VirtualModem& modem) { modem.SetDtr(false); })) return;
  WithSerial([](int fd) { SerialSetDtr(fd, false); });
}

void PortSendBreak() {
  if (!WithSerial([](int fd) { SerialSetBreak(fd, true); })) return;
  PortSleep(250);
  WithSerial([](int fd) { SerialSetBreak(fd, false); });
}

int PortHangUp() {
  if (gPort.pipeMode) {
    if (gPort.openPort == 0) return 1;
    gPort.closing = true;
    {
      ExclusiveLock lock(gPort.deviceMutex);
      CloseDeviceLocked();  // openPort stays 9: the next PortOpen reconnects
    }
    gPort.closing = false;
    PortReaderNotify();
    return 1;
  }
  if (gPort.openPort == 0) return 1;
  PortDropDtr();
  PortSleep(250);
  PortRaiseDtr();
  return (PortModemStatus() & kSignalCarrier) ? 0 : 1;
}

uint8_t PortModemStatus() {
  SharedLock lock(gPort.deviceMutex);
  if (gPort.openPort == 0) return 0;
  if (gPort.pipeMode) return gPort.pipeConnected ? 0xB1 : 0x31;
  if (gPort.modem) return kSignalCts | kSignalDsr | (gPort.modem->Carrier() ? kSignalCarrier : 0);
  if (gPort.fd < 0) return 0;
  int signals = SerialModemSignals(gPort.fd);
  return signals < 0 ? 0 : static_cast<uint8_t>(signals);
}

int PortXoffReceived() {
  bool held = gPort.openPort != 0 && !gPort.pipeMode && gPort.xonXoffOn && gPort.xoffReceived;
  gPort.xoffReceived = held;
  return held ? 1 : 0;
}

void PortForceTransmit() { gPort.xoffReceived = false; }

// What the virtual modem has sent and the reader has not yet taken is thrown
// away, as a serial device's input flush does (an old "NO CARRIER" must not
// answer the next dial).
static void DiscardModemInput() {
  SharedLock lock(gPort.deviceMutex);
  if (!gPort.modem || gPort.fd < 0) return;
  uint8_t buffer[4096];
  while (gPort.modem->Read(gPort.fd, buffer, sizeof buffer) > 0) {
  }
}

// Empties the receive queue (the device flush comes first).
void PortFlush() {
  WithSerial([](int fd) {
    SerialFlush(fd, false, true);
    SerialFlush(fd, true, false);
  });
  DiscardModemInput();
  PortDiscardQueued();
}

void PortFlushInput() {
  WithSerial([](int fd) { SerialFlush(fd, true, false); });
  DiscardModemInput();
  PortDiscardQueued();
}

void PortFlushOutput() {
  WithSerial([](int fd) { SerialFlush(fd, false, true); });
}
