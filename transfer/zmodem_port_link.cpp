// The Zmodem byte link over the port driver: reads a block at a time from
// the receive queue, timed in tenths of a second with the transfer poll
// every half second (in the closing exchange a dropped line is a time-out
// instead); writes, pauses, the progress display for status and error
// texts, and bytes given back to the receive queue for the terminal.
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "transfer/progress.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_port_link.h"
#include "platform/key_codes.h"

int PortLink::Fill() {
  int n = PortReadBlock(buffer_, sizeof buffer_);
  if (n <= 0 && PortAvailable() > 0) n = PortReadBlock(buffer_, sizeof buffer_);
  return n > 0 ? n : 0;
}

int PortLink::ReadMore(int tenths) {
  int ticks = 0;
  for (;;) {
    int n = Fill();
    if (n > 0) {
      Hold(buffer_ + 1, n - 1);
      return buffer_[0];
    }
    if (ticks >= tenths) return kZTimeout;
    // One tick of 100 ms, ended early when a byte arrives.
    uint32_t end = ClockMs() + 100;
    while (static_cast<int32_t>(end - ClockMs()) > 0) {
      if (PortWaitData(10) || PortAvailable() > 0) break;
    }
    if (PortQueued() > 0) continue;
    ++ticks;
    if (closing_) {
      if (!(PortModemStatus() & kSignalCarrier)) return kZTimeout;  // nothing more can come
    } else if (ticks % 5 == 0) {
      TransferPoll();
    }
  }
}

void PortLink::Write(const uint8_t* data, int length) {
  if (length == 1)
    PortWriteRaw(data[0]);
  else
    PortWriteBlock(data, length);
}

void PortLink::Pause(int ms) { SleepMs(ms); }

bool PortLink::InputWaiting() { return Holding() || PortAvailable() > 0; }

void PortLink::FlushInput() {
  DropHeld();
  PortFlushInput();
}

void PortLink::FlushOutput() { PortFlushOutput(); }

void PortLink::PassOn(const std::string& bytes) {
  PortUnread(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void PortLink::SendBreak() { PortSendBreak(); }

bool PortLink::EscPressed() {
  uint16_t key;
  if (!KeyboardPeek(&key) || key != kKeyEscape) return false;
  KeyboardRead(&key, 0);
  return true;
}

void PortLink::Status(const std::string& text) { ProgressStatus(text); }

void PortLink::Error(const std::string& text, int errorCount) {
  ProgressError(text);
  ProgressErrorCount(errorCount);
}
