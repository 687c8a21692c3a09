// The transfer events inside the terminal: the progress window, the usage
// log, the resume pop-up and the watchdog over the keyboard and the carrier.
#include "transfer/progress_events.h"

#include <cstdint>

#include "capture/capture_state.h"
#include "config/config.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "transfer/front_end.h"
#include "transfer/progress.h"

void ProgressEvents::Begin(TransferDirection direction) { ProgressReset(direction); }

void ProgressEvents::FileStart(const std::string& name, long size) {
  ProgressFileName(name);
  ProgressFileSize(size);
}

void ProgressEvents::Bytes(long count) { ProgressBytes(count); }

void ProgressEvents::Status(const std::string& text) { ProgressStatus(text); }

void ProgressEvents::Error(const std::string& text, int errorCount) {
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
