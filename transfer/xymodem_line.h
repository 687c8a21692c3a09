// The X/Ymodem engine's side of the byte link: waits in whole seconds (at
// least two, as the protocols' time-outs are counted), the error line with
// its count and the usage log, and the cancel of a transfer the watchdog
// stopped.
#pragma once

#include <string>

#include "transfer/byte_link.h"

class XYLine {
 public:
  explicit XYLine(ByteLink& link) : link_(link) {}
  ByteLink& link() { return link_; }
  TransferEvents& events() { return link_.events(); }

  // A byte, kLinkTimeout once more whole seconds than tenths / 10 (at
  // least two) have passed, or kLinkCancelled once the transfer is
  // cancelled (the cancel already carried out).
  int Read(int tenths);
  // Writes one byte.
  void Send(uint8_t byte) { link_.Write(&byte, 1); }
  // Counts an error and shows it; with `log` also writes it to the usage
  // log (logText when given, else the same text).
  void Error(const std::string& text, bool log = false, const char* logText = nullptr);
  // The watchdog after a report: true once the transfer is cancelled.
  bool Cancelled();
  // Reads and drops bytes until the line is silent for the shortest wait.
  // False when the transfer was cancelled meanwhile.
  bool Purge();

  int errors = 0;

 private:
  ByteLink& link_;
};
