// The plain-text transfers' line over the port driver and the key queue.
#include "transfer/ascii_line.h"

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"

namespace {

// How often a send held by XOFF looks again.
constexpr int kHeldStepMs = 10;

}  // namespace

PortAsciiLine::PortAsciiLine(void (*sleep)(int ms)) : sleep_(sleep ? sleep : SleepMs) {}

bool PortAsciiLine::ByteWaiting() { return PortAvailable() > 0; }

uint8_t PortAsciiLine::ReadByte() { return PortReadByte(); }

void PortAsciiLine::Send(uint8_t byte) {
  while (PortXonXoff() && PortXoffReceived() && !KeyWaiting()) sleep_(kHeldStepMs);
  PortWrite(byte);
}

void PortAsciiLine::Pause(int ms) {
  if (ms > 0) sleep_(ms);
}

// With the real clock the wait ends as soon as a byte arrives; a test's
// sleep counts the whole wait.
void PortAsciiLine::Idle(int ms) {
  if (sleep_ != SleepMs) {
    Pause(ms);
    return;
  }
  if (PortAvailable() <= 0) PortWaitData(ms);
}

bool PortAsciiLine::KeyWaiting() {
  uint16_t code = 0;
  return KeyboardPeek(&code);
}

void PortAsciiLine::TakeKey() {
  uint16_t code = 0;
  KeyboardRead(&code, 0);
}
