// The transfer progress window: status, file name, size, bytes and errors
// of the running transfer (reported by the engines through ProgressEvents,
// transfer/progress_events.h); every update is mirrored on the transfer
// status socket.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/transfer_events.h"

struct ProgressState {
  long fileSize = -1;
  long speed = -1;
  TransferDirection direction = TransferDirection::Download;
  int barValue = -1;
  int errorCount = 0;
};

extern ProgressState gProgress;

void ProgressOpen();
void ProgressClose();
void ProgressReset(TransferDirection direction);
void ProgressStatus(const std::string& text);
void ProgressFileName(const std::string& name);
void ProgressFileSize(long bytes);
void ProgressBytes(long count);
void ProgressError(const std::string& text);
void ProgressErrorCount(int n);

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
