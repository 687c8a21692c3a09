// The port driver: the only code that talks to the line, a serial port
// (COM1 to COM8 through termios), the virtual modem (COMn whose KRTERM_COMn
// is "modem") or a Unix-domain socket (Port 9, PipeName).
// It keeps the receive queue, writes with and without regard to a received
// XOFF, sends modem strings in caret notation, reports the modem signals and
// counts bytes for the rate display.
//
// Typed characters are echoed (when Echo is on) through a handler that the
// core installs with PortSetEchoHandler; it hands the byte to the display
// thread, which shows it through the emulation.  Until one is installed the
// echo goes nowhere.
// The driver's pauses and its rate clock also go through replaceable
// functions so tests can record pauses instead of waiting.
#pragma once

#include <string>

#include <cstdint>

// Modem input signals as PortModemStatus reports them.
constexpr uint8_t kSignalCts = 0x10;
constexpr uint8_t kSignalDsr = 0x20;
constexpr uint8_t kSignalRing = 0x40;
constexpr uint8_t kSignalCarrier = 0x80;

// Opening and closing.
void PortOpen(int port, int32_t speed, int parity, int dataBits, int stopBits);
void PortClose();
int PortCurrent();                // 1..8 serial, 9 socket line, 0 none
const char* PortDeviceName();     // "COM%d" or the socket path
bool PortPipeMode();
// Whether the line's character set is UTF-8: a socket line named with
// "utf8:" first, or a virtual modem call that is UTF-8 (platform/virtual_modem.h).
// Everything else is code page 437, the display's own.
bool PortLineUtf8();
// How many bytes a transfer gathers before it writes them.  A terminal
// device (a serial port, an ssh call's pseudo-terminal) holds only a few KiB
// on its way to the reader, so a large write goes out in pieces, each
// after the far side's reader has run dry: it gets 4 KiB at a time.  A
// socket takes large writes at once and gets 16 KiB.
size_t PortStreamBytes();
// Whether the line is a serial device (COMn on a terminal device, not the
// virtual modem): its output can still be flushed after it was written.
bool PortSerialLine();
int PortSaveState(int port);      // 0 ok, 1 failure
int PortRestoreState(int port);

// Line control.
void PortSetDcb();
void PortSetXonXoff(int on);
int PortXonXoff();
// RTS/CTS flow control in force (cleared when CTS did not come up).
int PortRtsCtsOn();
int PortFifoOn();
// After PortOpen: a sentence saying the device did not take the speed asked
// for (and the speed it runs at), or "" when it did.
std::string PortSpeedNotice();
void PortNoFifo();
void PortFifoOff();
int PortCheckCts();
void PortRaiseDtr();
void PortDropDtr();
void PortSendBreak();
int PortHangUp();
uint8_t PortModemStatus();
int PortXoffReceived();
void PortForceTransmit();
void PortFlush();
void PortFlushInput();
void PortFlushOutput();

// Reading.  The receive queue holds at most PortQueueBound() bytes from the
// device (bytes handed back with PortUnread may go beyond it); while it is
// full the port reader leaves the device alone, so the line's flow control
// and the kernel's buffers hold the sender until a reader takes bytes out.
int32_t PortQueueBound();
void PortPoll();
int32_t PortAvailable();
int32_t PortQueued();
uint8_t PortReadByte();
int PortReadBlock(uint8_t* buffer, int max);
// Puts bytes a reader took but does not own back at the head of the receive
// queue, ahead of everything queued since: the next reader gets them first.
void PortUnread(const uint8_t* data, int length);
// Waits up to timeoutMs (-1 without limit) until the receive queue holds data
// or PortWakeReaders is called; true when data is queued.  With direct reads
// on (below), the waiting thread moves the device's bytes into the queue.
bool PortWaitData(int timeoutMs);
void PortWakeReaders();
// While a transfer's link is open the reader thread rests and PortWaitData
// reads the device on the waiting thread (the transfer's): a block then
// costs no hand-over between threads.  Counted, so links may nest.
void PortDirectReadsBegin();
void PortDirectReadsEnd();

// Writing.
void PortWrite(uint8_t byte);
void PortWriteRaw(uint8_t byte);
void PortWriteBlock(const uint8_t* buffer, int length);
// A typed character, echoed when Echo is on; on a UTF-8 line (PortLineUtf8)
// a character from 0x80 up is sent as the UTF-8 of its code page 437 glyph.
void PortSendTyped(uint8_t byte);
// Where typed bytes are shown with local echo (the emulation).
void PortSetEchoHandler(void (*echo)(uint8_t raw, uint8_t ch));
void PortSendCr();
void PortSendLf();
void PortSendCrLf();
void PortSendString(const char* text, int pacingMs);
void PortSendLine(const char* text);

// Counters.
void PortResetCounters();
int32_t PortRxRate(int32_t skip);
int32_t PortTxRate(int32_t skip);
uint32_t PortRxTotal();
uint32_t PortTxTotal();

// The port reader thread.
void PortReaderStart();
void PortReaderStop();     // ends the thread (shutdown, tests)
void PortReaderSuspend();
void PortReaderResume();

// Hooks.  Passing null restores the default (no echo, SleepMs, ClockMs).
void PortSetEchoHandler(void (*handler)(uint8_t raw, uint8_t ch));
void PortSetSleepFunction(void (*sleep)(int ms));
void PortSetClockFunction(uint32_t (*clock)());
