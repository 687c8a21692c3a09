// The line a transfer engine reads and writes: bytes with a time-out in
// tenths of a second, writes, pauses, flushes and a break; the bytes given
// back to the terminal when the transfer is over; the events the engine
// reports to; and whether the transfer is stopping or cancelled.  PortLink
// (transfer/port_link.h) runs it over the port driver, tests over memory.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/transfer_events.h"

// Reader results below zero: nothing arrived in time; the transfer stops
// (every read from then on gives this).
constexpr int kLinkTimeout = -2;
constexpr int kLinkCancelled = -4;

class ByteLink {
 public:
  // Without events the engine's reports go nowhere and it never stops.
  explicit ByteLink(TransferEvents* events = nullptr);
  virtual ~ByteLink() = default;
  ByteLink(const ByteLink&) = delete;
  ByteLink& operator=(const ByteLink&) = delete;

  TransferEvents& events() { return *events_; }

  // A byte 0..255, kLinkTimeout after `tenths` tenths of a second, or
  // kLinkCancelled once the transfer stops.  Bytes the link holds from a
  // block it has read come without a virtual call.
  int ReadByte(int tenths) {
    return held_ < heldEnd_ ? *held_++ : blocked_ ? kLinkCancelled : ReadMore(tenths);
  }
  // True when a byte can be read at once; never once the transfer stops.
  bool InputWaiting() { return !blocked_ && (Holding() || MoreWaiting()); }
  // The bytes already held, to be scanned in place (none while the
  // transfer stops); Skip takes `count` of them as read.
  const uint8_t* HeldData() const { return held_; }
  size_t HeldCount() const { return blocked_ ? 0 : static_cast<size_t>(heldEnd_ - held_); }
  void Skip(size_t count) { held_ += count; }
  virtual void Write(const uint8_t* data, int length) = 0;
  // A write that may wait inside the link (a streamed subpacket, more of
  // the same stream following at once): the line has it no later than the
  // link's next write, pause, wait, flush, break or read of bytes it does
  // not hold.  This one writes at once.
  virtual void WriteStreamed(const uint8_t* data, int length) { Write(data, length); }
  virtual void Pause(int ms) = 0;
  // Waits up to `ms` for the far side: returns as soon as a byte can be
  // read (or the transfer stops).  This one pauses 10 ms at a time between
  // looks; a link that can be woken by arriving bytes waits for them.
  virtual void AwaitInput(int ms);
  // Gives the bytes written up to `ms` to leave before a FlushOutput could
  // drop them.  This one pauses the whole time; a line whose flush cannot
  // touch what was written returns at once.
  virtual void LetOutputLeave(int ms) { Pause(ms); }
  virtual void FlushInput() = 0;
  virtual void FlushOutput() = 0;
  virtual void SendBreak() {}
  // The batch is complete and the closing exchange runs: a line that drops
  // now only ends the exchange, it does not cancel the transfer.
  virtual void ClosingExchange() {}

  // Stopping and cancelling (transfer/cancel.h).  A link that asks the
  // watchdog itself while it waits for bytes, and is told to stop, calls
  // Stop and returns kLinkCancelled; the cancel runs at the engine's next
  // PollCancel, which takes the reason.  While the transfer is stopping,
  // and for good once it is cancelled, reads give kLinkCancelled and no
  // byte waits.
  void Stop(TransferStop reason) {
    stop_ = reason;
    blocked_ = true;
  }
  bool stopping() const { return stop_ != TransferStop::None; }
  TransferStop TakeStop() {
    TransferStop reason = stop_;
    stop_ = TransferStop::None;
    blocked_ = cancelled_;
    return reason;
  }
  void MarkCancelled() { cancelled_ = blocked_ = true; }
  bool cancelled() const { return cancelled_; }

  // Bytes the engine read that are not the protocol's (what the far side
  // sent once the batch was over) go back to the line's next reader, the
  // terminal, followed by whatever the link still holds.
  void HandBack(const std::string& bytes);

 protected:
  // Hands bytes back to the line's next reader.
  virtual void PassOn(const std::string& /*bytes*/) {}
  // The next byte when none is held.
  virtual int ReadMore(int tenths) = 0;
  // Whether a byte beyond those held can be read at once.
  virtual bool MoreWaiting() = 0;
  // Serves the next `length` bytes of `data`, which the link keeps alive.
  void Hold(const uint8_t* data, int length) {
    held_ = data;
    heldEnd_ = data + length;
  }
  bool Holding() const { return held_ < heldEnd_; }
  void DropHeld() { held_ = heldEnd_ = nullptr; }

 private:
  TransferEvents* events_;
  TransferStop stop_ = TransferStop::None;
  bool cancelled_ = false;
  bool blocked_ = false;  // stopping or cancelled
  const uint8_t* held_ = nullptr;
  const uint8_t* heldEnd_ = nullptr;
};
