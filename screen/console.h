// The console layer: direct drawing on the display through a current window,
// a current attribute and a cursor (menus, pop-ups, the status line, the
// start-up screen).  Window coordinates are absolute and 1-based; the cursor
// of ConGotoXY/ConWhereX/ConWhereY is relative to the window.
#pragma once

#include <cstdint>

struct ConsoleInfo {
  uint8_t left, top, right, bottom;
  uint8_t attribute, normalAttribute, mode, screenHeight, screenWidth;
  uint8_t cursorColumn, cursorRow;  // relative to the window
};

struct ConsoleState {
  int left = 1, top = 1, right = 80, bottom = 25;
  uint8_t attribute = 7;
  int column = 1, row = 1;  // relative to the window
  int screenRows = 25;
};

extern ConsoleState gConsole;

void ConWindow(int left, int top, int right, int bottom);
void ConGotoXY(int column, int row);
int ConWhereX();
int ConWhereY();
void ConSetColor(int colour);
void ConSetBackground(int colour);
void ConSetAttribute(uint8_t attribute);
uint8_t ConGetAttribute();
void ConPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConPutChar(uint8_t ch);
// Writes bytes as they are ("\n" down, "\r" to column 1, others as glyphs).
void ConWrite(const char* text, int length);
void ConClearWindow();
void ConClearToEol();
void ConReadRect(int left, int top, int right, int bottom, uint8_t* buffer);
void ConWriteRect(int left, int top, int right, int bottom, const uint8_t* buffer);
void ConGetInfo(ConsoleInfo* info);
int ConSetLines25();
// Switches to the 50-row mode and returns the number of rows (50).
int ConSetLines50();
// Sets the console layer's screen height (rows of the display in use).
void ConSetScreenRows(int rows);

void CursorSolid();
void CursorHidden();
void CursorNormal();
void CursorTerminal();
