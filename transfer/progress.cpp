// The transfer progress window, its status-socket records and the watchdog.
#include "transfer/progress.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/programs.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "port/status_pipe.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"

ProgressState gProgress;

namespace {

constexpr int kLeft = 35, kTop = 12;  // the window: columns 35..80, rows 12..25

// Writes text at a position inside the window (column, row counted from 1)
// in the field colours.
void At(int column, int row, const std::string& text, int fg = -1, int bg = -1) {
  const ColorsBlock& c = gConfig.Colors;
  ConWindow(1, 1, 80, 25);
  ConSetColor(fg < 0 ? c.MenuFg : fg);
  ConSetBackground(bg < 0 ? c.MenuBg : bg);
  ConGotoXY(kLeft + column, kTop + row - 1);
  ConWrite(text.data(), static_cast<int>(text.size()));
}

void Centred(int row, const std::string& text, size_t cut) {
  At(1, row, std::string(38, ' '));
  int lead = 19 - static_cast<int>(text.size()) / 2;
  std::string shown = text.substr(0, cut);
  At(1, row, std::string(lead > 0 ? lead : 0, ' ') + shown);
}

}  // namespace

int ProgressBarValue(long count, long size) {
  if (size <= 0) return 0;
  if (count >= size) return 20;
  return static_cast<int>((count * 100 / size) * 2 / 10);
}

std::string ProgressBytesText(long count, long size) {
  if (size < 0) return FormatThousands(count);
  return FormatThousands(count).substr(0, 7) + " of " + FormatThousands(size).substr(0, 7);
}

void ProgressOpen() {
  const ColorsBlock& c = gConfig.Colors;
  std::string full(39, '\xDF'), lower(39, '\xDC');
  At(0, 1, full, c.MenuBorderFg, c.MenuHighlightBg);
  At(0, 2, "        File Transfer Information      ", c.MenuSecondaryFg, c.MenuHighlightBg);
  At(0, 3, lower, c.MenuBorderFg, c.MenuHighlightBg);
  At(0, 4, std::string(39, ' '));
  At(0, 5, std::string(39, ' '));
  At(0, 6, "     0% ");
  At(8, 6, " Info not available ", c.MenuFg, 0);
  At(28, 6, " 100%      ");
  At(0, 7, lower, c.MenuBorderFg, c.MenuBg);
  At(0, 8, std::string(39, ' '));
  At(0, 9, "  Time         minutes left            ");
  At(0, 10, "  Bytes                      CPS       ");
  At(0, 11, "  Errors          [                  ] ");
  At(0, 12, lower, c.MenuBorderFg, c.MenuHighlightBg);
  static const char* kHelp[] = {
      "\xB1 Transferring file \xB1 Press ESC to cancel transfer                             \xB1"};
  HelpLine(kHelp, gConfig.Display.StatusLineRow, 0, c.StatusLineFg, c.StatusLineBg);
  gProgress.barValue = -1;
}

void ProgressClose() {}

void ProgressReset(TransferDirection direction) {
  gProgress.fileSize = -1;
  gProgress.speed = -1;
  gProgress.direction = direction;
  gProgress.errorCount = 0;
  ProgressErrorCount(0);
  ProgressError("no errors occured");
  ProgressBytes(0);
  ProgressFileName("");
  ProgressStatus("");
  PortResetCounters();
  StatusPipeReset();
}

void ProgressStatus(const std::string& text) { Centred(4, text, std::string::npos); }

void ProgressFileName(const std::string& name) {
  Centred(5, name, 30);
  if (gStatusPipe.connected) StatusPipeText('F', name);
  TransferPoll();
}

void ProgressFileSize(long bytes) {
  gProgress.fileSize = bytes;
  if (gStatusPipe.connected) StatusPipeNumber('S', static_cast<int32_t>(bytes));
  TransferPoll();
}

void ProgressBytes(long count) {
  if (count < 1024) {
    PortResetCounters();
    At(34, 10, "------");
  } else {
    gProgress.speed = gProgress.direction == TransferDirection::Download ? PortRxRate(0) : PortTxRate(0);
    char text[16];
    std::snprintf(text, sizeof text, "%-6ld", gProgress.speed);
    At(34, 10, text);
    if (gStatusPipe.connected) StatusPipeNumber('C', static_cast<int32_t>(gProgress.speed));
  }
  if (gStatusPipe.connected) StatusPipeNumber('B', static_cast<int32_t>(count));
  long size = gProgress.fileSize;
  if (size >= 0) {
    int bar = ProgressBarValue(count, size);
    if (bar != gProgress.barValue) {
      At(9, 6, std::string(bar, '\xDB'), 15, 0);
      At(9 + bar, 6, std::string(20 - bar, ' '), 7, 0);
      gProgress.barValue = bar;
    }
  }
  if (count == 0) At(10, 10, std::string(18, ' '));
  At(10, 10, ProgressBytesText(count, size));
  if (size > 0 && gProgress.speed > 0) {
    long remaining = size - count;
    int minutes = 0, tenths = 0;
    if (remaining > 0) {
      long seconds = remaining / gProgress.speed;
      minutes = static_cast<int>(seconds / 60);
      tenths = static_cast<int>((seconds % 60) / 6);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%3d.%1d", minutes, tenths);
    At(10, 9, text);
    if (gStatusPipe.connected) StatusPipeTime(minutes, tenths);
  }
  TransferPoll();
}

void ProgressError(const std::string& text) {
  At(20, 11, std::string(18, ' '));
  At(20, 11, text.substr(0, 18));
  if (gStatusPipe.connected) StatusPipeText('E', text);
  TransferPoll();
}

void ProgressErrorCount(int n) {
  gProgress.errorCount = n;
  char text[24];
  std::snprintf(text, sizeof text, "%d   ", n);
  At(10, 11, text);
  TransferPoll();
}

void TransferPoll() {
  if (!gProgress.active) return;
  uint16_t key;
  while (KeyboardPeek(&key)) {
    KeyboardRead(&key, 0);
    if (key == 0x011B) {
      KeyboardFlush();
      TransferCancel();
    }
  }
  // Bytes that arrived before the carrier went are still the transfer's:
  // the loss counts once they have been taken.
  if (!gConfig.Options.IgnoreCarrier && !(PortModemStatus() & kSignalCarrier) && PortQueued() == 0 &&
      !gProgress.carrierNotice) {
    gProgress.carrierNotice = true;
    ProgressStatus("Carrier lost");
    SleepMs(1000);
    TransferCancel();
  }
}

void TransferCancel() {
  ProgressStatus("Cancelling transfer");
  uint8_t cancel[20];
  std::memset(cancel, 0x18, 10);
  std::memset(cancel + 10, 0x08, 10);
  PortWriteBlock(cancel, sizeof cancel);
  SleepMs(100);
  uint8_t drop[256];
  for (;;) {
    PortPoll();
    if (PortReadBlock(drop, sizeof drop) == 0) {
      SleepMs(1);
      PortPoll();
      if (PortQueued() == 0) break;
    }
  }
  SleepMs(1000);
  throw TransferCancelled{};
}
