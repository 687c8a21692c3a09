// The transfer progress window and its status-socket records.
#include "transfer/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "platform/text_format.h"
#include "port/port_driver.h"
#include "port/status_pipe.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"

ProgressState gProgress;

namespace {

// The window: columns 35..80 and rows 12..25 of the screen; its twelve rows
// of 39 cells start at column 35, row 12, and are counted from 1.
constexpr int kLeft = 35, kTop = 12, kRowWidth = 39;
// Widths of the fields.  The status and file-name rows keep column 39 as the
// window's right margin.
constexpr int kTextWidth = 38, kBytesWidth = 18, kSpeedWidth = 6, kTimeWidth = 5, kErrorWidth = 18;
constexpr int kBarWidth = 20;

// Writes text at a position inside the window (column, row counted from 1)
// in the field colours, cut to width cells and padded with blanks to them.
void At(int column, int row, const std::string& text, int width, int fg = -1, int bg = -1) {
  const ColorsBlock& c = gConfig.Colors;
  std::string cells = text.substr(0, static_cast<size_t>(width));
  cells.resize(static_cast<size_t>(width), ' ');
  ConWindow(1, 1, 80, 25);
  ConSetColor(fg < 0 ? c.MenuFg : fg);
  ConSetBackground(bg < 0 ? c.MenuBg : bg);
  ConGotoXY(kLeft + column - 1, kTop + row - 1);
  ConWrite(cells.data(), width);
}

// The status and file-name rows: centred by the text's full length, of which
// the first cut characters show.
void Centred(int row, const std::string& text, size_t cut) {
  int lead = 19 - static_cast<int>(text.size()) / 2;
  At(1, row, std::string(lead > 0 ? lead : 0, ' ') + text.substr(0, cut), kTextWidth);
}

// A figure in the unit of the given power of 1,024 ("", K, M, G, T).
std::string InUnit(long value, int power) {
  static const char* const kUnits[] = {"", "K", "M", "G", "T"};
  long divisor = 1;
  for (int i = 0; i < power; ++i) divisor *= 1024;
  return FormatThousands(value / divisor) + kUnits[power];
}

}  // namespace

int ProgressBarValue(long count, long size) {
  if (size <= 0) return 0;
  if (count >= size) return 20;
  return static_cast<int>((count * 100 / size) * 2 / 10);
}

// Both figures whole in the smallest unit in which "size of size" fits the
// field, so that the unit stays the same while a file arrives.
std::string ProgressBytesText(long count, long size) {
  std::string text;
  for (int power = 0; power <= 4; ++power) {
    if (size < 0) {
      text = InUnit(count, power);
      if (text.size() <= kBytesWidth) break;
      continue;
    }
    std::string total = InUnit(size, power);
    text = InUnit(count, power) + " of " + total;
    if (2 * total.size() + 4 <= kBytesWidth && text.size() <= kBytesWidth) break;
  }
  return text;
}

std::string ProgressSpeedText(long cps) {
  char text[24];
  if (cps <= 999999)
    std::snprintf(text, sizeof text, "%ld", cps);
  else if (cps / 1024 <= 99999)
    std::snprintf(text, sizeof text, "%ldK", cps / 1024);
  else
    std::snprintf(text, sizeof text, "%ldM", cps / (1024 * 1024));
  return text;
}

std::string ProgressTimeText(long minutes, int tenths) {
  char text[24];
  if (minutes <= 999)
    std::snprintf(text, sizeof text, "%3ld.%1d", minutes, tenths);
  else if (minutes <= 99999)
    std::snprintf(text, sizeof text, "%5ld", minutes);
  else
    std::snprintf(text, sizeof text, "%4ldK", std::min(minutes / 1000, 9999L));
  return text;
}

void ProgressOpen() {
  const ColorsBlock& c = gConfig.Colors;
  const std::string upper(kRowWidth, '\xDF'), lower(kRowWidth, '\xDC'), blank(kRowWidth, ' ');
  At(1, 1, upper, kRowWidth, c.MenuBorderFg, c.MenuHighlightBg);
  At(1, 2, "        File Transfer Information      ", kRowWidth, c.MenuSecondaryFg, c.MenuHighlightBg);
  At(1, 3, lower, kRowWidth, c.MenuBorderFg, c.MenuHighlightBg);
  At(1, 4, blank, kRowWidth);
  At(1, 5, blank, kRowWidth);
  At(1, 6, "     0% ", 8);
  At(9, 6, " Info not available ", kBarWidth, c.MenuFg, 0);
  At(29, 6, " 100%      ", 11);
  At(1, 7, lower, kRowWidth, c.MenuBorderFg, c.MenuBg);
  At(1, 8, blank, kRowWidth);
  At(1, 9, "  Time         minutes left            ", kRowWidth);
  At(1, 10, "  Bytes                      CPS       ", kRowWidth);
  At(1, 11, "  Errors          [                  ] ", kRowWidth);
  At(1, 12, lower, kRowWidth, c.MenuBorderFg, c.MenuBg);
  static const char* kHelp[] = {
      "\xB1 Transferring file \xB1 Press ESC to cancel transfer                             \xB1"};
  HelpLine(kHelp, HelpLineRow(), 0, c.StatusLineFg, c.StatusLineBg);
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
}

void ProgressFileSize(long bytes) {
  gProgress.fileSize = bytes;
  if (gStatusPipe.connected) StatusPipeNumber('S', static_cast<int32_t>(bytes));
}

void ProgressBytes(long count) {
  if (count < 1024) {
    PortResetCounters();
    At(34, 10, "------", kSpeedWidth);
  } else {
    long rate = gProgress.direction == TransferDirection::Download ? PortRxRate(0) : PortTxRate(0);
    // The port gives no rate in the first second after its counters were
    // reset: the field stays "------" rather than claiming 0.
    if (rate > 0) {
      gProgress.speed = rate;
      At(34, 10, ProgressSpeedText(rate), kSpeedWidth);
      if (gStatusPipe.connected) StatusPipeNumber('C', static_cast<int32_t>(rate));
    } else {
      At(34, 10, "------", kSpeedWidth);
    }
  }
  if (gStatusPipe.connected) StatusPipeNumber('B', static_cast<int32_t>(count));
  long size = gProgress.fileSize;
  if (size >= 0) {
    int bar = ProgressBarValue(count, size);
    if (bar != gProgress.barValue) {
      At(9, 6, std::string(bar, '\xDB'), kBarWidth, 15, 0);
      gProgress.barValue = bar;
    }
  }
  At(10, 10, ProgressBytesText(count, size), kBytesWidth);
  // Time left needs a rate, except once the whole file is there.
  long remaining = size - count;
  if (size > 0 && (gProgress.speed > 0 || remaining <= 0)) {
    long minutes = 0;
    int tenths = 0;
    if (remaining > 0) {
      long seconds = remaining / gProgress.speed;
      minutes = seconds / 60;
      tenths = static_cast<int>((seconds % 60) / 6);
    }
    At(10, 9, ProgressTimeText(minutes, tenths), kTimeWidth);
    if (gStatusPipe.connected) StatusPipeTime(static_cast<int32_t>(std::min(minutes, 0x7FFFFFFFL)), tenths);
  }
}

void ProgressError(const std::string& text) {
  At(20, 11, text, kErrorWidth);
  if (gStatusPipe.connected) StatusPipeText('E', text);
}

void ProgressErrorCount(int n) {
  gProgress.errorCount = n;
  char text[24];
  std::snprintf(text, sizeof text, "%d   ", n);
  At(10, 11, text, static_cast<int>(std::strlen(text)));
}
