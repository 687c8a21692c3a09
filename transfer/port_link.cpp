// The byte link over the port driver: reads a block at a time from the
// receive queue, timed in tenths of a second with the watchdog asked every
// half second (in the closing exchange a dropped line is a time-out
// instead); writes (streamed ones gathered), pauses, the wait for the far
// side's answer (woken by arriving bytes), flushes, the break, and bytes
// given back to the receive queue for the terminal.
#include "transfer/port_link.h"


#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "port/port_driver.h"

int PortLink::Fill() {
  int n = PortReadBlock(buffer_.data(), kBufferBytes);
  if (n <= 0 && PortAvailable() > 0) n = PortReadBlock(buffer_.data(), kBufferBytes);
  return n > 0 ? n : 0;
}

// The transfer's thread reads the device itself while the link is open.
PortLink::PortLink(TransferEvents* events) : ByteLink(events), streamBytes_(PortStreamBytes()) {
  PortDirectReadsBegin();
}

PortLink::~PortLink() {
  Drain();
  PortDirectReadsEnd();
}

void PortLink::Drain() {
  if (waiting_.empty()) return;
  PortWriteBlock(waiting_.data(), static_cast<int>(waiting_.size()));
  waiting_.clear();
}

int PortLink::ReadMore(int tenths) {
  int ticks = 0;
  Drain();
  for (;;) {
    int n = Fill();
    if (n > 0) {
      Hold(buffer_.data() + 1, n - 1);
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
  Drain();
  if (length == 1)
    PortWriteRaw(data[0]);
  else
    PortWriteBlock(data, length);
}

void PortLink::WriteStreamed(const uint8_t* data, int length) {
  if (length <= 0) return;
  waiting_.insert(waiting_.end(), data, data + length);
  if (waiting_.size() >= streamBytes_) Drain();
}

void PortLink::Pause(int ms) {
  Drain();
  SleepMs(ms);
}

// Woken by the reader thread as soon as bytes reach the receive queue; the
// look at the device every 10 ms covers a reader that is not running.
void PortLink::AwaitInput(int ms) {
  Drain();
  uint32_t end = ClockMs() + static_cast<uint32_t>(ms > 0 ? ms : 0);
  while (!InputWaiting() && !stopping()) {
    int32_t left = static_cast<int32_t>(end - ClockMs());
    if (left <= 0) return;
    PortWaitData(std::min<int32_t>(left, 10));
  }
}

// Only a serial device's output can be flushed: written to a socket line,
// the bytes are already beyond the flush's reach.
void PortLink::LetOutputLeave(int ms) {
  Drain();
  if (PortSerialLine()) SleepMs(ms);
}

bool PortLink::MoreWaiting() { return PortAvailable() > 0; }

void PortLink::FlushInput() {
  DropHeld();
  PortFlushInput();
}

// What waits in the link has been handed over already as far as the
// engine knows: it goes out, and the flush then acts on the line as before.
void PortLink::FlushOutput() {
  Drain();
  PortFlushOutput();
}

void PortLink::PassOn(const std::string& bytes) {
  PortUnread(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void PortLink::SendBreak() {
  Drain();
  PortSendBreak();
}
