// Serial devices through termios: COMn names, opening, the line settings,
// modem control and status lines, break and flushes.  Every call takes the
// descriptor from SerialOpen and reports failure through its return value.
#pragma once

#include <cstddef>
#include <cstdint>

// Modem input signals in the bit layout the port driver reports.
constexpr uint8_t kSerialCts = 0x10;
constexpr uint8_t kSerialDsr = 0x20;
constexpr uint8_t kSerialRing = 0x40;
constexpr uint8_t kSerialCarrier = 0x80;

enum class SerialParity { None, Even, Odd };

// Device path of COMn: $KRTERM_COMn when set, else /dev/ttyS<n-1>.
void SerialPathFor(int port, char* path, size_t size);

// Opens an existing device read/write, without making it the controlling
// terminal, non-blocking, close-on-exec.  Returns the descriptor or -1.
int SerialOpen(const char* path);

// The device's own settings (termios and the DTR/RTS outputs), kept as an
// opaque block so callers need no termios headers.
struct SerialState {
  alignas(8) unsigned char termiosBytes[96];
  int modemLines = 0;
  bool haveModemLines = false;
  bool valid = false;
};
bool SerialSaveState(int fd, SerialState* state);
bool SerialRestoreState(int fd, const SerialState& state);

// Raw mode with the receiver on and modem lines ignored for reading, so the
// line works without carrier; output flow control by the kernel off.
bool SerialSetRaw(int fd);
// Any bit rate: the standard ones by constant, the rest as a custom rate.
bool SerialSetRate(int fd, int32_t bitsPerSecond);
// Current output rate, or -1.
int32_t SerialGetRate(int fd);
// dataBits 5 to 8, stopBits 1 or 2.
bool SerialSetLine(int fd, int dataBits, SerialParity parity, int stopBits);
bool SerialGetLine(int fd, int* dataBits, SerialParity* parity, int* stopBits);
// Hardware (RTS/CTS) flow control and kernel-sent input XON/XOFF.
bool SerialSetFlowControl(int fd, bool rtsCts, bool inputXonXoff);

bool SerialSetDtr(int fd, bool on);
bool SerialSetRts(int fd, bool on);
// The input signals; a device without modem lines (a pseudo-terminal, many
// USB adapters) reports carrier, CTS and DSR present.  -1 on other errors.
int SerialModemSignals(int fd);

bool SerialSetBreak(int fd, bool on);
bool SerialFlush(int fd, bool input, bool output);
