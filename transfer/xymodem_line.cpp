// Waits, errors and the cancel of the X/Ymodem engine.
#include "transfer/xymodem_line.h"

#include <algorithm>

#include "transfer/cancel.h"

int XYLine::Read(int tenths) {
  if (link_.cancelled()) return kLinkCancelled;
  // Whole seconds, and the part of a second the last one began with.
  int c = link_.ReadByte(std::max(20, tenths / 10 * 10) + 5);
  if (c == kLinkCancelled) Cancelled();
  return c;
}

void XYLine::Error(const std::string& text, bool log, const char* logText) {
  ++errors;
  link_.events().Error(text, errors);
  if (log) link_.events().Log(logText ? logText : text);
}

bool XYLine::Cancelled() {
  if (link_.cancelled()) return true;
  TransferStop reason = link_.TakeStop();
  if (reason == TransferStop::None) reason = link_.events().Poll();
  if (reason == TransferStop::None) return false;
  if (reason == TransferStop::CarrierLost) {
    ++errors;
    link_.events().Error("CARRIER LOST", errors);
  }
  CancelTransfer(link_, reason);
  link_.MarkCancelled();
  return true;
}

bool XYLine::Purge() {
  int c;
  while ((c = Read(1)) >= 0) {
  }
  return c != kLinkCancelled;
}
