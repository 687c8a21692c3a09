// Direct drawing on the display.
#include "screen/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "platform/display.h"

ConsoleState gConsole;

namespace {

ConsoleState& con = gConsole;

int Width() { return con.right - con.left + 1; }
int Height() { return con.bottom - con.top + 1; }

void PlaceCursor() {
  int col = std::min(con.column, Width());
  // Window edges and cursor are both 1-based, so subtracting 2 gives the 0-based display position:
  // window top 3 with cursor row 1 is display row 1. The column is capped because after the last
  // cell of a row it stands one past the width.
  DisplaySetCursor(con.top + con.row - 2, con.left + col - 2);
}

void ScrollWindow() {
  int w = Width();
  uint8_t line[kDisplayRowBytes];
  // Copies each row onto the one above, from the second window row down, then blanks the bottom
  // row in the current attribute; display rows are 0-based, hence the - 1.
  for (int r = con.top; r < con.bottom; ++r) {
    DisplayReadCells(r, con.left - 1, line, w);
    DisplayWriteCells(r - 1, con.left - 1, line, w);
  }
  DisplayFillCells(con.bottom - 1, con.left - 1, ' ', con.attribute, w);
}

void NewLine() {
  if (con.row < Height()) {
    ++con.row;
  } else {
    ScrollWindow();
  }
}

void PutOne(uint8_t ch) {
  if (ch == '\n') {
    NewLine();
    return;
  }
  if (ch == '\r') {
    con.column = 1;
    return;
  }
  // Wrapping waits for the next printable character, so filling the bottom row exactly does not
  // scroll until something more is written.
  if (con.column > Width()) {
    con.column = 1;
    NewLine();
  }
  uint8_t cell[2] = {ch, con.attribute};
  DisplayWriteCells(con.top + con.row - 2, con.left + con.column - 2, cell, 1);
  ++con.column;
}

}  // namespace

void ConWindow(int left, int top, int right, int bottom) {
  // Right and bottom are clamped to at least left and top, so the window is never empty:
  // ConWindow(10, 5, 3, 2) gives a one-cell window at column 10, row 5.
  con.left = std::clamp(left, 1, 80);
  con.right = std::clamp(right, con.left, 80);
  con.top = std::clamp(top, 1, kDisplayMaxRows);
  con.bottom = std::clamp(bottom, con.top, kDisplayMaxRows);
  con.column = 1;
  con.row = 1;
  PlaceCursor();
}

void ConGotoXY(int column, int row) {
  con.column = std::clamp(column, 1, Width());
  con.row = std::clamp(row, 1, Height());
  PlaceCursor();
}

int ConWhereX() { return con.column; }
int ConWhereY() { return con.row; }

void ConSetColor(int colour) {
  // Foreground takes the colour's low four bits and colour bit 4 becomes bit 7, keeping the
  // background bits: attribute 0x17 with colour 20 gives 0x10 | 4 | 0x80 = 0x94.
  con.attribute = static_cast<uint8_t>((con.attribute & 0x70) | (colour & 0x0F) | ((colour & 0x10) << 3));
}

void ConSetBackground(int colour) {
  // Only bits 4 to 6 change and a colour above 7 loses its high bit: colour 9 sets background 1.
  con.attribute = static_cast<uint8_t>((con.attribute & 0x8F) | ((colour << 4) & 0x70));
}

void ConSetAttribute(uint8_t attribute) { con.attribute = attribute; }
uint8_t ConGetAttribute() { return con.attribute; }

void ConWrite(const char* text, int length) {
  for (int i = 0; i < length; ++i) PutOne(static_cast<uint8_t>(text[i]));
  PlaceCursor();
}

void ConPrint(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length of the whole formatted text; a longer one is written as the 1023
  // characters that fit.
  ConWrite(buffer, std::min<int>(n, sizeof buffer - 1));
}

void ConPutChar(uint8_t ch) {
  PutOne(ch);
  PlaceCursor();
}

void ConClearWindow() {
  for (int r = con.top; r <= con.bottom; ++r) DisplayFillCells(r - 1, con.left - 1, ' ', con.attribute, Width());
  con.column = 1;
  con.row = 1;
  PlaceCursor();
}

void ConClearToEol() {
  int col = std::min(con.column, Width());
  DisplayFillCells(con.top + con.row - 2, con.left + col - 2, ' ', con.attribute, Width() - col + 1);
}

void ConReadRect(int left, int top, int right, int bottom, uint8_t* buffer) {
  int w = right - left + 1;
  if (w <= 0) return;
  // buffer holds two bytes per cell, row after row and w cells wide; coordinates are absolute, not
  // window-relative.
  for (int r = top; r <= bottom; ++r) DisplayReadCells(r - 1, left - 1, buffer + (r - top) * w * 2, w);
}

void ConWriteRect(int left, int top, int right, int bottom, const uint8_t* buffer) {
  int w = right - left + 1;
  if (w <= 0) return;
  for (int r = top; r <= bottom; ++r) DisplayWriteCells(r - 1, left - 1, buffer + (r - top) * w * 2, w);
}

void ConGetInfo(ConsoleInfo* info) {
  info->left = static_cast<uint8_t>(con.left);
  info->top = static_cast<uint8_t>(con.top);
  info->right = static_cast<uint8_t>(con.right);
  info->bottom = static_cast<uint8_t>(con.bottom);
  info->attribute = con.attribute;
  info->normalAttribute = 7;
  info->mode = 3;
  info->screenHeight = static_cast<uint8_t>(con.screenRows);
  info->screenWidth = 80;
  info->cursorColumn = static_cast<uint8_t>(con.column);
  info->cursorRow = static_cast<uint8_t>(con.row);
}

void ConSetScreenRows(int rows) { con.screenRows = rows; }

int ConSetLines25() {
  DisplaySetRows(25);
  con.screenRows = 25;
  return 25;
}

int ConSetLines50() {
  DisplaySetRows(50);
  con.screenRows = 50;
  return 50;
}

void CursorSolid() { DisplaySetCursorShape(CursorShape::Block); }
void CursorHidden() { DisplaySetCursorShape(CursorShape::Hidden); }
void CursorNormal() { DisplaySetCursorShape(CursorShape::Underline); }
void CursorTerminal() {
  if (gConfig.Options.NormalCursor)
    CursorNormal();
  else
    CursorSolid();
}
