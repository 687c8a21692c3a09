// Screen save and restore, framed windows with shadows, the pop-up message
// box and status-row messages, all drawn through the console layer.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/console.h"

struct SavedScreen {
  std::vector<uint8_t> cells;  // the whole display, row-major cells
  ConsoleInfo info{};
  int rows = 0;
};

struct WindowStackEntry {
  std::vector<uint8_t> saved;
  int left, top, right, bottom;                   // saved rectangle, shadow included
  int winLeft, winTop, winRight, winBottom;       // console window that was current
  uint8_t attribute;
  int column, row;
};

constexpr int kWindowStackSize = 6;

struct WindowStack {
  WindowStackEntry entries[kWindowStackSize];
  int count = 0;
};

extern WindowStack gWindowStack;

void ScreenSave(SavedScreen* saved);
void ScreenRestore(SavedScreen* saved);
void ScreenDim(int fg, int bg);

// Opens a framed window; returns 0, or -1 when six windows are already open
// (nothing is drawn then).
int WindowOpen(int left, int top, int right, int bottom, int textFg, int textBg, int frameFg, int frameBg,
               const char* title, int shadow);
void WindowClose();

void PopupOpen(const char* title, int lines, int width);
void PopupWait(int halfSeconds);
void PopupClose();

// Writes text at column 1 of the absolute row in the status-line colours,
// without touching the console window, attribute or cursor.
void StatusMessage(const char* text, int row);

// Waits for a key (peek 0) or looks at the waiting key without taking it
// (peek 1: 0 when none).
uint16_t GetKey(int peek);
// The speaker: the terminal bell.
void Beep(int frequency);
