// Windows, pop-ups and status-row messages.
#include "screen/windows.h"

#include <algorithm>
#include <cstring>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"

WindowStack gWindowStack;

namespace {

SavedScreen gPopupSaved;

// Background bits 0..2 go to bits 4..6, the foreground's low nibble stays, and foreground bit 4
// becomes bit 7. For example, fg 17 on bg 1 gives 0x91.
uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 0x0F) | ((fg & 0x10) << 3)); }

void PutAt(int column, int row, uint8_t ch, uint8_t attr) {
  uint8_t cell[2] = {ch, attr};
  DisplayWriteCells(row - 1, column - 1, cell, 1);
}

// The cells a window's shadow darkens: dark grey where the cell was light
// grey on black, light grey otherwise.
void ShadeRect(int left, int top, int right, int bottom) {
  int w = right - left + 1;
  if (w <= 0 || bottom < top) return;
  std::vector<uint8_t> cells(static_cast<size_t>(w) * 2);
  for (int r = top; r <= bottom; ++r) {
    DisplayReadCells(r - 1, left - 1, cells.data(), w);
    // Only the attribute changes: 7 becomes 8 and any other value becomes 7, while the characters
    // stay.
    for (int i = 0; i < w; ++i) cells[2 * i + 1] = cells[2 * i + 1] == 7 ? 8 : 7;
    DisplayWriteCells(r - 1, left - 1, cells.data(), w);
  }
}

}  // namespace

void ScreenSave(SavedScreen* saved) {
  ConGetInfo(&saved->info);
  saved->rows = DisplayRows();
  saved->cells.resize(static_cast<size_t>(saved->rows) * kDisplayRowBytes);
  // The count is in cells, not bytes; rows are read in one call.
  DisplayReadCells(0, 0, saved->cells.data(), saved->rows * kDisplayColumns);
}

void ScreenRestore(SavedScreen* saved) {
  // An empty buffer means nothing was saved or it was already restored. Clearing it below makes a
  // second restore do nothing.
  if (saved->cells.empty()) return;
  const ConsoleInfo& i = saved->info;
  ConSetAttribute(i.attribute);
  ConWindow(i.left, i.top, i.right, i.bottom);
  DisplayWriteCells(0, 0, saved->cells.data(), saved->rows * kDisplayColumns);
  ConGotoXY(i.cursorColumn, i.cursorRow);
  saved->cells.clear();
  saved->cells.shrink_to_fit();
}

void ScreenDim(int fg, int bg) {
  SavedScreen saved;
  ScreenSave(&saved);
  uint8_t from = Attr(fg, bg), to = Attr(8, bg);
  // Starting at 1 and stepping by 2 visits only attribute bytes. Only cells in exactly this fg/bg
  // pair turn foreground 8.
  for (size_t i = 1; i < saved.cells.size(); i += 2)
    if (saved.cells[i] == from) saved.cells[i] = to;
  ScreenRestore(&saved);
}

int WindowOpen(int left, int top, int right, int bottom, int textFg, int textBg, int frameFg, int frameBg,
               const char* title, int shadow) {
  // When the stack is full, nothing is saved or drawn and the count stays.
  if (gWindowStack.count >= kWindowStackSize) return -1;
  shadow = shadow ? 1 : 0;
  WindowStackEntry& e = gWindowStack.entries[gWindowStack.count];
  e.left = left;
  e.top = top;
  // The saved rectangle takes in the shadow, two columns right and one row down, so WindowClose
  // also restores the cells it darkened.
  e.right = right + 2 * shadow;
  e.bottom = bottom + shadow;
  e.saved.resize(static_cast<size_t>(e.right - e.left + 1) * (e.bottom - e.top + 1) * 2);
  ConReadRect(e.left, e.top, e.right, e.bottom, e.saved.data());
  e.winLeft = gConsole.left;
  e.winTop = gConsole.top;
  e.winRight = gConsole.right;
  e.winBottom = gConsole.bottom;
  e.attribute = gConsole.attribute;
  e.column = gConsole.column;
  e.row = gConsole.row;

  uint8_t frame = Attr(frameFg, frameBg);
  // Top edge: ╒════ title ═...╕
  int col = left;
  auto put = [&](uint8_t ch) {
    // Writing stops before the right column, so a long title is cut there and the corner written
    // next is never overwritten.
    if (col < right) PutAt(col++, top, ch, frame);
  };
  put(0xD5);
  for (int i = 0; i < 4; ++i) put(0xCD);
  put(' ');
  for (const char* t = title ? title : ""; *t; ++t) put(static_cast<uint8_t>(*t));
  put(' ');
  put(0xCD);
  while (col < right) put(0xCD);
  PutAt(right, top, 0xB8, frame);
  for (int r = top + 1; r < bottom; ++r) {
    PutAt(left, r, 0xB3, frame);
    PutAt(right, r, 0xB3, frame);
  }
  PutAt(left, bottom, 0xD4, frame);
  for (int c = left + 1; c < right; ++c) PutAt(c, bottom, 0xCD, frame);
  PutAt(right, bottom, 0xBE, frame);
  if (shadow) {
    // The shadow covers two columns beside the frame from its second row down, and the row under
    // it from left+2 through right+2.
    ShadeRect(right + 1, top + 1, right + 2, bottom);
    ShadeRect(left + 2, bottom + 1, right + 2, bottom + 1);
  }
  // Later console output and the clear go inside the frame only.
  ConWindow(left + 1, top + 1, right - 1, bottom - 1);
  ConSetAttribute(Attr(textFg, textBg));
  ConClearWindow();
  ++gWindowStack.count;
  return 0;
}

void WindowClose() {
  if (gWindowStack.count == 0) return;
  // Windows close last-opened first, each putting back the console window, attribute and cursor
  // that were current when it opened.
  WindowStackEntry& e = gWindowStack.entries[--gWindowStack.count];
  ConWriteRect(e.left, e.top, e.right, e.bottom, e.saved.data());
  ConWindow(e.winLeft, e.winTop, e.winRight, e.winBottom);
  ConSetAttribute(e.attribute);
  ConGotoXY(e.column, e.row);
  e.saved.clear();
  e.saved.shrink_to_fit();
}

void PopupOpen(const char* title, int lines, int width) {
  const ColorsBlock& c = gConfig.Colors;
  // There is a single saved screen, so a second PopupOpen before PopupClose replaces it.
  ScreenSave(&gPopupSaved);
  ConWindow(15, 6, width + 16, lines + 11);
  auto bar = [&](uint8_t ch) {
    for (int i = 0; i < width + 2; ++i) ConPutChar(ch);
  };
  ConSetColor(c.MenuBorderFg);
  ConSetBackground(c.TerminalBg);
  ConGotoXY(1, 1);
  bar(0xDC);
  ConSetColor(c.MenuSecondaryFg);
  ConSetBackground(c.MenuHighlightBg);
  ConGotoXY(1, 2);
  ConClearToEol();
  // For example, width 40 and a two-letter title give 19 leading spaces.
  int lead = width / 2 - static_cast<int>(std::strlen(title)) / 2;
  for (int i = 0; i < lead; ++i) ConPutChar(' ');
  ConPrint("%s", title);
  ConSetColor(c.MenuBorderFg);
  ConSetBackground(c.MenuBg);
  ConGotoXY(1, 3);
  bar(0xDF);
  ConSetColor(c.MenuSecondaryFg);
  for (int i = 0; i < lines; ++i) {
    ConGotoXY(1, 4 + i);
    ConClearToEol();
  }
  ConSetColor(c.MenuBorderFg);
  ConGotoXY(1, 4 + lines);
  bar(0xDC);
  // The drawn box spans rows 6..lines+11; the text area is narrowed to rows 9..lines+8 inside it.
  ConWindow(16, 9, width + 16, lines + 8);
  ConSetColor(c.MenuFg);
  ConSetBackground(c.MenuBg);
}

void PopupWait(int halfSeconds) {
  uint32_t end = ClockMs() + static_cast<uint32_t>(halfSeconds) * 500u;
  for (;;) {
    // The unsigned difference cast to signed stays right across a clock wrap. The wait runs in 20
    // ms slices, and a key read during it ends the wait and is consumed.
    int32_t left = static_cast<int32_t>(end - ClockMs());
    if (left <= 0) return;
    uint16_t key;
    if (KeyboardRead(&key, std::min(left, 20))) return;
  }
}

void PopupClose() { ScreenRestore(&gPopupSaved); }

void StatusMessage(const char* text, int row) {
  if (row < 1) return;
  uint8_t attr = Attr(gConfig.Colors.StatusLineFg, gConfig.Colors.StatusLineBg);
  uint8_t cells[kDisplayRowBytes];
  int n = 0;
  // Text longer than the display row is cut. A shorter text is not padded, so the rest of the row
  // keeps what it had.
  for (; n < kDisplayColumns && text[n]; ++n) {
    cells[2 * n] = static_cast<uint8_t>(text[n]);
    cells[2 * n + 1] = attr;
  }
  DisplayWriteCells(row - 1, 0, cells, n);
}

uint16_t GetKey(int peek) {
  uint16_t key = 0;
  if (peek) {
    if (!KeyboardPeek(&key)) return 0;
    return key;
  }
  // A timeout of -1 is retried until a key arrives.
  while (!KeyboardRead(&key, -1)) {
  }
  return key;
}

// The frequency is ignored.
void Beep(int) { HostBell(); }
