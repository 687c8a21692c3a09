// The transfer events inside the terminal: the engines' reports go to the
// progress window and the usage log, the resume question is a pop-up, and
// the watchdog looks at the keyboard and the carrier.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/transfer_events.h"

// One per transfer (a batch download, or an upload's list of files).
class ProgressEvents : public TransferEvents {
 public:
  ProgressEvents() = default;
  ~ProgressEvents() override;
  ProgressEvents(const ProgressEvents&) = delete;
  ProgressEvents& operator=(const ProgressEvents&) = delete;
  void Begin(TransferDirection direction) override;
  void FileStart(const std::string& name, long size) override;
  // The count is drawn at most every kBytesIntervalMs while it grows; a
  // count below 1 KiB, one that went back, the whole file, and the last
  // one held back before any other report or the end are drawn at once.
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

  static constexpr uint32_t kBytesIntervalMs = 200;

 private:
  void ShowHeldBytes();

  bool carrierNotice_ = false;
  bool shown_ = false;     // a count has been drawn
  long shownCount_ = 0;
  uint32_t shownAt_ = 0;   // ClockMs() of that drawing
  bool holding_ = false;   // a later count waits to be drawn
  long heldCount_ = 0;
};
