// The in-memory display: up to 80 x 50 cells (character byte, attribute
// byte) holding exactly what the text screen shows, with the cursor and its
// shape.  Every call acts under the display's own lock.  A host (terminal or
// headless) presents it; the host learns of changes through the listener.
#pragma once

#include <cstdint>
#include <string>

constexpr int kDisplayColumns = 80;
constexpr int kDisplayMaxRows = 50;
constexpr int kDisplayRowBytes = kDisplayColumns * 2;

enum class CursorShape { Underline, Block, Hidden };

// Sets the number of rows (1 to 50); rows that appear are blank (space, 7).
void DisplaySetRows(int rows);
int DisplayRows();

// Writes count cells (pairs of character, attribute) starting at the 0-based
// row and column; the write continues across row ends and stops at the end of
// the display.
void DisplayWriteCells(int row, int column, const uint8_t* cells, int count);
// Reads count cells the same way; cells past the end read as space on 7.
void DisplayReadCells(int row, int column, uint8_t* cells, int count);
// Fills count cells with one character and attribute.
void DisplayFillCells(int row, int column, uint8_t ch, uint8_t attr, int count);

void DisplaySetCursor(int row, int column);  // 0-based
void DisplayGetCursor(int* row, int* column);
void DisplaySetCursorShape(CursorShape shape);
CursorShape DisplayGetCursorShape();

// What a host needs to bring its presentation up to date.
struct DisplayChanges {
  int rows = 0;
  bool rowDirty[kDisplayMaxRows] = {};
  uint8_t cells[kDisplayMaxRows * kDisplayRowBytes] = {};
  int cursorRow = 0, cursorColumn = 0;
  CursorShape cursorShape = CursorShape::Underline;
  bool resized = false;
};
// Copies the rows changed since the last call (all rows after a resize or
// DisplayMarkAllDirty) and clears their dirty marks.  False when nothing
// changed, the cursor included.
bool DisplayTakeChanges(DisplayChanges* out);
void DisplayMarkAllDirty();

// Called after every change, outside the lock (the host wakes its renderer).
void DisplaySetChangeListener(void (*listener)());

// The characters of one row as bytes (tests and screen dumps).
std::string DisplayRowText(int row);
uint8_t DisplayAttributeAt(int row, int column);
