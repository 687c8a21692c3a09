// The dial panel below the phone list.
#include "dialer/dial_panel.h"

#include <cstdio>

#include "config/config.h"
#include "dialer/dialer.h"
#include "screen/console.h"
#include "screen/menu.h"

namespace {

// The panel spans columns 2 to 80, so it is 79 cells wide.
constexpr int kPanelLeft = 2, kPanelRight = 80;
constexpr int kPanelRows = 7;
constexpr int kPanelWidth = kPanelRight - kPanelLeft + 1;
constexpr int kClockColumn = 70;
constexpr int kMessageColumn = 15;

// The panel's window and colours; the list drawn between panel updates sets
// windows of its own.
void PanelWindow() {
  // The window is seven rows tall and starts at the top that DialPanelOpen stored, so
  // DialPanelOpen must run before any other panel call.
  ConWindow(kPanelLeft, gDialer.panelTop, kPanelRight, gDialer.panelTop + kPanelRows - 1);
  ConSetColor(gConfig.Colors.MenuFg);
  ConSetBackground(gConfig.Colors.MenuBg);
}

}  // namespace

void DialPanelClearCommands() {
  // Clears columns 51 to 80 of rows 1 to 24 in the terminal's colours.
  ConWindow(51, 1, 80, 24);
  ConSetColor(gConfig.Colors.TerminalFg);
  ConSetBackground(gConfig.Colors.TerminalBg);
  ConClearWindow();
}

void DialPanelOpen(int pageSize) {
  // The panel starts nine rows below the list's page size, so a page of 10 puts it on rows 19 to
  // 25.
  const int top = pageSize + 9;
  gDialer.panelTop = top;
  PanelWindow();
  MenuEdgeBottom(kPanelLeft, kPanelRight, top);
  DialPanelClearRow(2);
  MenuEdgeTop(kPanelLeft, kPanelRight, top + 2);
  DialPanelClearRow(4);
  DialPanelText(1, 4, " Last Attempt                                           Dial started   :  :   ");
  DialPanelClearRow(5);
  DialPanelText(1, 5, " Modem                                                  This attempt   :  :   ");
  MenuEdgeBottom(kPanelLeft, kPanelRight, top + 5);
}

void DialPanelClearRow(int row) {
  PanelWindow();
  ConGotoXY(1, row);
  ConClearToEol();
}

void DialPanelText(int column, int row, const std::string& text) {
  PanelWindow();
  ConGotoXY(column, row);
  // Cut at the panel's right edge: the console would wrap onto the next row.
  int room = kPanelWidth - column + 1;
  ConWrite(text.data(), static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room);
}

std::string DialClockText(const struct tm& when) {
  int hour = when.tm_hour;
  // A 12-hour clock with no AM or PM: hour 0 shows as 12 and hour 13 as 1.
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  char text[40];
  std::snprintf(text, sizeof text, "%2d:%02d:%02d", hour, when.tm_min, when.tm_sec);
  return text;
}

void DialPanelClock(int row, const struct tm& when) { DialPanelText(kClockColumn, row, DialClockText(when)); }

void DialPanelMessage(const std::string& message) {
  char text[48];
  // The message is padded or cut to 39 characters, so a short message fully covers a longer
  // earlier one.
  std::snprintf(text, sizeof text, "%-39.39s", message.c_str());
  DialPanelText(kMessageColumn, 4, text);
}

void DialPanelAnswerStart() {
  PanelWindow();
  ConGotoXY(kMessageColumn, 5);
  ConClearToEol();
}

void DialPanelAnswerChar(char ch) {
  // Characters are written only while the cursor is within the panel's width, so extra text is
  // dropped rather than wrapped. This relies on the window that DialPanelAnswerStart set.
  if (ConWhereX() <= kPanelWidth) ConPutChar(static_cast<uint8_t>(ch));
}
