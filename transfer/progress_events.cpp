// The transfer events inside the terminal: the progress window (the byte
// count drawn a few times a second), the usage log, the resume pop-up and
// the watchdog over the keyboard and the carrier.
#include "transfer/progress_events.h"

#include <cstdint>

#include "capture/capture_state.h"
#include "config/config.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "transfer/front_end.h"
#include "transfer/progress.h"

ProgressEvents::~ProgressEvents() { ShowHeldBytes(); }

void ProgressEvents::Begin(TransferDirection direction) {
  holding_ = false;
  shown_ = false;
  ProgressReset(direction);
}

void ProgressEvents::FileStart(const std::string& name, long size) {
  ShowHeldBytes();
  ProgressFileName(name);
  ProgressFileSize(size);
}

// The engines report after every block; drawing the window (and the status
// socket's records) that often costs more than the data, so a growing count
// is drawn a few times a second.
void ProgressEvents::Bytes(long count) {
  uint32_t now = ClockMs();
  long size = gProgress.fileSize;
  bool due = !shown_ || count < 1024 || count < shownCount_ || (size >= 0 && count >= size) ||
                 now - shownAt_ >= kBytesIntervalMs;
  if (!due) {
    holding_ = true;
    heldCount_ = count;
    return;
  }
  holding_ = false;
  shown_ = true;
  shownCount_ = count;
  shownAt_ = now;
  ProgressBytes(count);
}

void ProgressEvents::ShowHeldBytes() {
  if (!holding_) return;
  holding_ = false;
  shownCount_ = heldCount_;
  shownAt_ = ClockMs();
  ProgressBytes(heldCount_);
}

void ProgressEvents::Status(const std::string& text) {
  ShowHeldBytes();
  ProgressStatus(text);
}

void ProgressEvents::Error(const std::string& text, int errorCount) {
  ShowHeldBytes();
  ProgressError(text);
  ProgressErrorCount(errorCount);
}

void ProgressEvents::Log(const std::string& line) { LogWrite(line.c_str()); }

bool ProgressEvents::AskResume(const std::string& name) { return ::AskResume(name); }

bool ProgressEvents::EscPressed() {
  uint16_t key;
  if (!KeyboardPeek(&key) || key != kKeyEscape) return false;
  KeyboardRead(&key, 0);
  return true;
}

TransferStop ProgressEvents::Poll() {
  uint16_t key;
  while (KeyboardPeek(&key)) {
    KeyboardRead(&key, 0);
    if (key == kKeyEscape) {
      KeyboardFlush();
      return TransferStop::Escape;
    }
  }
  // Bytes that arrived before the carrier went are still the transfer's:
  // the loss counts once they have been taken.
  if (!gConfig.Options.IgnoreCarrier && !(PortModemStatus() & kSignalCarrier) && PortQueued() == 0 &&
      !carrierNotice_) {
    carrierNotice_ = true;
    return TransferStop::CarrierLost;
  }
  return TransferStop::None;
}
