// Writing to the line: single bytes with and without regard to a received
// XOFF, blocks for the protocol engines, typed characters with local echo,
// and modem strings in caret notation.
#include <cctype>
#include <mutex>
#include <string>
#include <shared_mutex>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/utf8_line.h"
#include "port/port_driver.h"
#include "port/port_state.h"

void PortWriteBytes(const uint8_t* data, int length) {
  if (length <= 0) return;
  std::shared_lock<std::shared_mutex> device(gPort.deviceMutex);
  int fd = gPort.fd;
  if (fd < 0) return;
  if (gPort.modem)
    gPort.modem->Write(fd, data, static_cast<size_t>(length), &gPort.closing);
  else
    LineWrite(fd, data, static_cast<size_t>(length), &gPort.closing);
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  gPort.txTotal += static_cast<uint32_t>(length);
}

static bool OutputHeld() { return gPort.xonXoffOn && gPort.xoffReceived; }

void PortWrite(uint8_t byte) {
  if (OutputHeld()) return;  // dropped, not delayed
  PortWriteBytes(&byte, 1);
}

void PortWriteRaw(uint8_t byte) { PortWriteBytes(&byte, 1); }

void PortWriteBlock(const uint8_t* buffer, int length) { PortWriteBytes(buffer, length); }

void PortSendTyped(uint8_t byte) {
  if (OutputHeld()) return;
  if (gConfig.Options.Echo && gPort.echo) {
    gPort.echo(byte, byte);
    if (byte == '\r' && gConfig.Options.LineFeeds) gPort.echo('\n', '\n');
  }
  // On a UTF-8 line a code page 437 character goes out as its UTF-8 bytes.
  if (byte >= 0x80 && PortLineUtf8()) {
    std::string utf8;
    Utf8EncodeCp437(byte, &utf8);
    for (char c : utf8) PortWrite(static_cast<uint8_t>(c));
    return;
  }
  PortWrite(byte);
}

void PortSendCr() { PortWrite('\r'); }
void PortSendLf() { PortWrite('\n'); }

void PortSendCrLf() {
  PortWrite('\r');
  PortSleep(1);
  PortWrite('\n');
}

// "^~" pauses half a second, "^^" sends a caret, "^c" sends the control
// character of c, a caret at the very end sends nothing; pacingMs separates
// the steps.
void PortSendString(const char* text, int pacingMs) {
  if (!text) return;
  for (const char* p = text; *p;) {
    if (*p == '^') {
      char next = p[1];
      if (next == '\0') {
        ++p;
      } else {
        if (next == '~') {
          PortSleep(0);
          PortSleep(500);
        } else if (next == '^') {
          PortWrite('^');
        } else {
          int upper = std::toupper(static_cast<unsigned char>(next));
          PortWrite(static_cast<uint8_t>(upper - 0x40));
        }
        p += 2;
      }
    } else {
      PortWrite(static_cast<uint8_t>(*p));
      ++p;
    }
    if (pacingMs > 0) PortSleep(pacingMs);
  }
}

void PortSendLine(const char* text) {
  PortSendString(text, 5);
  PortSendCr();
}

void PortSetEchoHandler(void (*handler)(uint8_t raw, uint8_t ch)) { gPort.echo = handler; }
void PortSetSleepFunction(void (*sleep)(int ms)) { gPort.sleep = sleep; }

void PortSleep(int ms) {
  if (gPort.sleep)
    gPort.sleep(ms);
  else
    SleepMs(ms);
}
