// The transfer events inside the terminal: the engines' reports go to the
// progress window and the usage log, the resume question is a pop-up, and
// the watchdog looks at the keyboard and the carrier.
#pragma once

#include <string>

#include "transfer/transfer_events.h"

// One per transfer (a batch download, or an upload's list of files).
class ProgressEvents : public TransferEvents {
 public:
  void Begin(TransferDirection direction) override;
  void FileStart(const std::string& name, long size) override;
  void Bytes(long count) override;
  void Status(const std::string& text) override;
  void Error(const std::string& text, int errorCount) override;
  void Log(const std::string& line) override;
  bool AskResume(const std::string& name) override;
  bool EscPressed() override;
  // Keys are taken until ESC (the rest then dropped too) or none is left.
  // Unless IgnoreCarrier is set, a carrier gone with nothing left in the
  // receive queue stops the transfer, once.
  TransferStop Poll() override;

 private:
  bool carrierNotice_ = false;
};
