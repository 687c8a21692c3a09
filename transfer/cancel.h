// The cancel sequences of the transfers and the watchdog's cancel: every
// cancel sequence the program sends is written here.  The watchdog is asked
// after each report of an engine and while a link waits for bytes.
#pragma once

#include "transfer/transfer_events.h"

class ByteLink;

enum class CancelSequence {
  // The Zmodem engine's: the transmit buffer flushed, eight CAN, a 100 ms
  // pause, eight backspaces.
  Zmodem,
  // The watchdog's and the X/Ymodem engine's: ten CAN and ten backspaces in
  // one write.
  General,
};

void SendCancelSequence(ByteLink& link, CancelSequence sequence);

// Cancels a transfer that the watchdog stopped.  For a lost carrier first
// "Carrier lost" and a second's pause; then "Cancelling transfer", the
// general cancel sequence, 100 ms, whatever still arrives read and dropped
// until a millisecond passes without a byte, and a second's pause.
void CancelTransfer(ByteLink& link, TransferStop reason);

// The watchdog: takes the reason the link was stopped for, or else asks the
// link's events whether the transfer must stop, and when it must, cancels
// it (CancelTransfer) and marks the link cancelled.  True once the link's
// transfer is cancelled: the engine then sends nothing more and returns
// TransferResult::Cancelled.
bool PollCancel(ByteLink& link);
