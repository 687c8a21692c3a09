// The byte link over the port driver: reads a block at a time from the
// receive queue, timed in tenths of a second with the watchdog asked every
// half second (in the closing exchange a dropped line is a time-out
// instead); writes, pauses, flushes, the break, and bytes given back to the
// receive queue for the terminal.
#include "transfer/port_link.h"

#include <string>

#include "platform/clock.h"
#include "port/port_driver.h"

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
    if (ticks >= tenths) return kLinkTimeout;
    // One tick of 100 ms, ended early when a byte arrives.
    uint32_t end = ClockMs() + 100;
    while (static_cast<int32_t>(end - ClockMs()) > 0) {
      if (PortWaitData(10) || PortAvailable() > 0) break;
    }
    if (PortQueued() > 0) continue;
    ++ticks;
    if (closing_) {
      if (!(PortModemStatus() & kSignalCarrier)) return kLinkTimeout;  // nothing more can come
    } else if (ticks % 5 == 0) {
      TransferStop reason = events().Poll();
      if (reason != TransferStop::None) {
        Stop(reason);
        return kLinkCancelled;
      }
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

bool PortLink::MoreWaiting() { return PortAvailable() > 0; }

void PortLink::FlushInput() {
  DropHeld();
  PortFlushInput();
}

void PortLink::FlushOutput() { PortFlushOutput(); }

void PortLink::PassOn(const std::string& bytes) {
  PortUnread(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void PortLink::SendBreak() { PortSendBreak(); }
