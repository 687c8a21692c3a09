// The transfer progress window and the transfer's watchdog: the engines
// report status, file name, size, bytes and errors here; every update is
// mirrored on the transfer status socket; the poll notices ESC and a lost
// carrier and cancels the transfer by unwinding to the front end.
#pragma once

#include <cstdint>
#include <string>

enum class TransferDirection { Download, Upload };

struct ProgressState {
  long fileSize = -1;
  long speed = -1;
  TransferDirection direction = TransferDirection::Download;
  int barValue = -1;
  bool carrierNotice = false;
  // Set by the front end while an engine runs: the poll cancels only then,
  // so the window's last updates after the engine returns cannot throw.
  bool active = false;
  int errorCount = 0;
};

extern ProgressState gProgress;

// Thrown by TransferCancel and caught by the front end's return point: the
// transfer ends as failed.  Engines hold their files in objects that close
// them while it unwinds.
struct TransferCancelled {};

void ProgressOpen();
void ProgressClose();
void ProgressReset(TransferDirection direction);
void ProgressStatus(const std::string& text);
void ProgressFileName(const std::string& name);
void ProgressFileSize(long bytes);
void ProgressBytes(long count);
void ProgressError(const std::string& text);
void ProgressErrorCount(int n);
// ESC and carrier watch; may call TransferCancel.
void TransferPoll();
// Cancels the running transfer: cancel sequence, drain, unwind.
[[noreturn]] void TransferCancel();

// The bar length in cells (0..20) for count of size bytes.
int ProgressBarValue(long count, long size);
// The bytes field (18 cells): "1,000 of 3,000", or the count alone when the
// size is not known.  Figures are shown whole; when they do not fit they
// are given in K, M, G or T (powers of 1,024), the unit chosen by the size.
std::string ProgressBytesText(long count, long size);
// The speed field (6 cells): characters per second, in K or M above 999,999.
std::string ProgressSpeedText(long cps);
// The time-left field (5 cells): minutes and tenths up to 999.9, whole
// minutes up to 99,999, then thousands of minutes ("347K").
std::string ProgressTimeText(long minutes, int tenths);
