// The cancel sequences and the watchdog's cancel.
#include "transfer/cancel.h"

#include <cstdint>
#include <cstring>

#include "transfer/byte_link.h"

namespace {

// The Zmodem sequence flushes the transmit buffer first, so no queued frame bytes follow its CANs;
// the general sequence below writes its ten CAN and ten backspaces with no flush.
constexpr uint8_t kCancelByte = 0x18;  // CAN
constexpr uint8_t kBackspace = 0x08;

}  // namespace

void SendCancelSequence(ByteLink& link, CancelSequence sequence) {
  if (sequence == CancelSequence::Zmodem) {
    uint8_t cans[8], backspaces[8];
    std::memset(cans, kCancelByte, sizeof cans);
    std::memset(backspaces, kBackspace, sizeof backspaces);
    link.FlushOutput();
    link.Write(cans, sizeof cans);
    link.Pause(100);
    link.Write(backspaces, sizeof backspaces);
    return;
  }
  uint8_t both[20];
  std::memset(both, kCancelByte, 10);
  std::memset(both + 10, kBackspace, 10);
  link.Write(both, sizeof both);
}

void CancelTransfer(ByteLink& link, TransferStop reason) {
  TransferEvents& events = link.events();
  if (reason == TransferStop::CarrierLost) {
    events.Status("Carrier lost");
    link.Pause(1000);
  }
  events.Status("Cancelling transfer");
  SendCancelSequence(link, CancelSequence::General);
  link.Pause(100);
  // The far side's last bytes are the cancelled transfer's, not the
  // terminal's.
  do {
    // ReadByte(0) gives a negative result as soon as nothing is ready, ending the inner drain; the
    // outer loop pauses a millisecond and drains again while bytes keep arriving.
    while (link.ReadByte(0) >= 0) {
    }
    link.Pause(1);
  } while (link.InputWaiting());
  link.Pause(1000);
}

bool PollCancel(ByteLink& link) {
  if (link.cancelled()) return true;
  // TakeStop lifts the block, unless the link is already cancelled, before CancelTransfer runs, so
  // its drain can still read; MarkCancelled comes only afterwards for the same reason.
  TransferStop reason = link.TakeStop();
  if (reason == TransferStop::None) reason = link.events().Poll();
  if (reason == TransferStop::None) return false;
  CancelTransfer(link, reason);
  link.MarkCancelled();
  return true;
}
