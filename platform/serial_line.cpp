// termios access for serial devices.  Everything goes through the termios2
// ioctls so standard and custom bit rates share one code path; this is the
// only file that includes the kernel's termios definitions.
#include "platform/serial_line.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// SerialSaveState and SerialRestoreState copy sizeof(termios2) bytes into and out of termiosBytes,
// so this check stops a build in which the kernel structure outgrows that buffer.
static_assert(sizeof(termios2) <= sizeof(SerialState::termiosBytes));

// Ports count from 1, so port 2 with KRTERM_COM2 unset or empty gives /dev/ttyS1. snprintf cuts
// the result to fit size.
void SerialPathFor(int port, char* path, size_t size) {
  char name[32];
  std::snprintf(name, sizeof name, "KRTERM_COM%d", port);
  const char* env = std::getenv(name);
  if (env && *env)
    std::snprintf(path, size, "%s", env);
  else
    std::snprintf(path, size, "/dev/ttyS%d", port - 1);
}

// The open is retried when a signal interrupts it. The TCGETS2 probe turns away anything that is
// not a terminal device, and closes the descriptor first so it does not leak.
int SerialOpen(const char* path) {
  int fd;
  do {
    fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) {  // not a terminal device
    close(fd);
    return -1;
  }
  return fd;
}

static bool GetTermios(int fd, termios2* t) { return ioctl(fd, TCGETS2, t) == 0; }
static bool SetTermios(int fd, const termios2& t) { return ioctl(fd, TCSETS2, &t) == 0; }

// valid is cleared before anything else, so a failed save leaves a state that SerialRestoreState
// refuses. Only the DTR and RTS bits are kept. When TIOCMGET fails, haveModemLines stays false and
// the lines are left alone on restore.
bool SerialSaveState(int fd, SerialState* state) {
  termios2 t;
  state->valid = false;
  if (!GetTermios(fd, &t)) return false;
  std::memcpy(state->termiosBytes, &t, sizeof t);
  int lines = 0;
  state->haveModemLines = ioctl(fd, TIOCMGET, &lines) == 0;
  state->modemLines = lines & (TIOCM_DTR | TIOCM_RTS);
  state->valid = true;
  return true;
}

// The modem lines are set back even when the termios write fails, but the result reports only the
// termios write. For example, a saved value holding DTR alone gives on = DTR and off = RTS.
bool SerialRestoreState(int fd, const SerialState& state) {
  if (!state.valid) return false;
  termios2 t;
  std::memcpy(&t, state.termiosBytes, sizeof t);
  bool ok = SetTermios(fd, t);
  if (state.haveModemLines) {
    int on = state.modemLines & (TIOCM_DTR | TIOCM_RTS);
    int off = ~state.modemLines & (TIOCM_DTR | TIOCM_RTS);
    if (on) ioctl(fd, TIOCMBIS, &on);
    if (off) ioctl(fd, TIOCMBIC, &off);
  }
  return ok;
}

// With VMIN 1 and VTIME 0, a blocking read returns as soon as one byte is there. The cleared input
// and output flags let every byte through unchanged.
bool SerialSetRaw(int fd) {
  termios2 t;
  if (!GetTermios(fd, &t)) return false;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXANY | IUCLC);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return SetTermios(fd, t);
}

struct RateConstant {
  int32_t rate;
  unsigned code;
};
// The table is searched by rate in SerialSetRate and by code in SerialGetRate.
static constexpr RateConstant kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

// A rate not in the table keeps BOTHER and goes to the kernel as an exact number. For example,
// 31250 gives BOTHER with c_ospeed 31250, while 9600 gives B9600. The same code is also written at
// IBSHIFT, so input and output always run at one rate.
bool SerialSetRate(int fd, int32_t bitsPerSecond) {
  if (bitsPerSecond <= 0) return false;
  termios2 t;
  if (!GetTermios(fd, &t)) return false;
  unsigned code = BOTHER;
  for (const RateConstant& r : kRates)
    if (r.rate == bitsPerSecond) code = r.code;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= code | (code << IBSHIFT);
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(bitsPerSecond);
  return SetTermios(fd, t);
}

// Only the output code is read. A code the table does not know falls back to c_ospeed.
int32_t SerialGetRate(int fd) {
  termios2 t;
  if (!GetTermios(fd, &t)) return -1;
  unsigned code = t.c_cflag & CBAUD;
  if (code == BOTHER) return static_cast<int32_t>(t.c_ospeed);
  for (const RateConstant& r : kRates)
    if (r.code == code) return r.rate;
  return static_cast<int32_t>(t.c_ospeed);
}

// A dataBits value outside 5 to 7 becomes 8, and a stopBits value other than 2 becomes 1.
bool SerialSetLine(int fd, int dataBits, SerialParity parity, int stopBits) {
  termios2 t;
  if (!GetTermios(fd, &t)) return false;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  switch (dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (parity == SerialParity::Even) t.c_cflag |= PARENB;
  if (parity == SerialParity::Odd) t.c_cflag |= PARENB | PARODD;
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  // Without parity the receiver must not check it.
  if (parity == SerialParity::None)
    t.c_iflag &= ~INPCK;
  else
    t.c_iflag |= INPCK;
  return SetTermios(fd, t);
}

// The three outputs are written only when reading the settings succeeds.
bool SerialGetLine(int fd, int* dataBits, SerialParity* parity, int* stopBits) {
  termios2 t;
  if (!GetTermios(fd, &t)) return false;
  switch (t.c_cflag & CSIZE) {
    case CS5: *dataBits = 5; break;
    case CS6: *dataBits = 6; break;
    case CS7: *dataBits = 7; break;
    default: *dataBits = 8; break;
  }
  if (!(t.c_cflag & PARENB))
    *parity = SerialParity::None;
  else
    *parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
  *stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return true;
}

bool SerialSetFlowControl(int fd, bool rtsCts, bool inputXonXoff) {
  termios2 t;
  if (!GetTermios(fd, &t)) return false;
  if (rtsCts)
    t.c_cflag |= CRTSCTS;
  else
    t.c_cflag &= ~CRTSCTS;
  // Output XON/XOFF stays off: the port driver watches for XOFF itself.
  t.c_iflag &= ~(IXON | IXANY);
  if (inputXonXoff)
    t.c_iflag |= IXOFF;
  else
    t.c_iflag &= ~IXOFF;
  // These are the characters the kernel sends when IXOFF is on: the usual XON and XOFF.
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  return SetTermios(fd, t);
}

// A device without modem control answers ENOTTY or EINVAL; that is not a fault.
static bool SetModemLine(int fd, int line, bool on) {
  // TIOCMBIS sets, and TIOCMBIC clears, only the bit passed in, so the other modem line is left as
  // it was.
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;
}

bool SerialSetDtr(int fd, bool on) { return SetModemLine(fd, TIOCM_DTR, on); }
bool SerialSetRts(int fd, bool on) { return SetModemLine(fd, TIOCM_RTS, on); }

// Kernel TIOCM bits are turned into the kSerial layout. For example, CTS with carrier gives 0x10 |
// 0x80 = 0x90. A ring without carrier gives 0x40.
int SerialModemSignals(int fd) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) {
    if (errno == ENOTTY || errno == EINVAL) return kSerialCts | kSerialDsr | kSerialCarrier;
    return -1;
  }
  int signals = 0;
  if (lines & TIOCM_CTS) signals |= kSerialCts;
  if (lines & TIOCM_DSR) signals |= kSerialDsr;
  if (lines & TIOCM_RI) signals |= kSerialRing;
  if (lines & TIOCM_CD) signals |= kSerialCarrier;
  return signals;
}

// TIOCSBRK holds the line in break until a later call with on false clears it.
bool SerialSetBreak(int fd, bool on) { return ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0; }

// When neither queue is asked for, the call succeeds without an ioctl. Otherwise both queues map
// to TCIOFLUSH, and one queue to TCIFLUSH or TCOFLUSH.
bool SerialFlush(int fd, bool input, bool output) {
  if (!input && !output) return true;
  int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
  return ioctl(fd, TCFLSH, which) == 0;
}
