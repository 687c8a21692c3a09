// The in-memory display and its change tracking.
#include "platform/display.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// All display state sits behind one mutex; cells holds two bytes per cell (character, then
// attribute), row after row at a fixed stride of kDisplayRowBytes, sized for the largest row count
// so that a resize never reallocates.
struct DisplayState {
  std::mutex mutex;
  int rows = 25;
  uint8_t cells[kDisplayMaxRows * kDisplayRowBytes];
  // Set by every change and cleared only by DisplayTakeChanges, which copies just the rows marked
  // here.
  bool rowDirty[kDisplayMaxRows];
  bool cursorDirty = true;
  bool resized = true;
  int cursorRow = 0, cursorColumn = 0;
  CursorShape shape = CursorShape::Underline;
  // Atomic because it is stored and read without the mutex; Notify reads it after the lock is
  // released.
  std::atomic<void (*)()> listener{nullptr};

  // Every row starts blank (space on attribute 7) and dirty, so the first DisplayTakeChanges
  // copies the whole screen.
  DisplayState() {
    for (int i = 0; i < kDisplayMaxRows * kDisplayColumns; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 7;
    }
    std::fill(std::begin(rowDirty), std::end(rowDirty), true);
  }
};

DisplayState gDisplay;

// Always called after the lock is released, so a listener may call back into these functions
// without blocking on the mutex its caller still holds.
void Notify() {
  if (auto fn = gDisplay.listener.load()) fn();
}

// Clips a run of cells to the display; returns the byte offset and count.
bool Clip(int row, int column, int* count, int* offset) {
  // The end is the end of the shown rows, so a run may cross row ends but not pass the last row;
  // for example, with 25 rows, row 24, column 70 and count 30 give start 1990 and end 2000, so
  // count becomes 10 and offset 3980.
  if (row < 0 || column < 0 || column >= kDisplayColumns || *count <= 0) return false;
  int start = row * kDisplayColumns + column;
  int end = gDisplay.rows * kDisplayColumns;
  if (start >= end) return false;
  *count = std::min(*count, end - start);
  *offset = start * 2;
  return true;
}

void MarkRows(int offset, int count) {
  int first = offset / kDisplayRowBytes;
  // Turns the byte range into the rows it touches; row 0, column 70 and count 20 give offset 140,
  // first row 0 and last row (140 + 39) / 160 = 1.
  int last = (offset + count * 2 - 1) / kDisplayRowBytes;
  for (int r = first; r <= last && r < kDisplayMaxRows; ++r) gDisplay.rowDirty[r] = true;
}

}  // namespace

void DisplaySetRows(int rows) {
  rows = std::clamp(rows, 1, kDisplayMaxRows);
  {
    std::lock_guard<std::mutex> lock(gDisplay.mutex);
    // Only rows that appear on growing are blanked; rows dropped on shrinking keep their bytes in
    // the array until a later grow blanks them again.
    if (rows > gDisplay.rows) {
      for (int i = gDisplay.rows * kDisplayColumns; i < rows * kDisplayColumns; ++i) {
        gDisplay.cells[2 * i] = ' ';
        gDisplay.cells[2 * i + 1] = 7;
      }
    }
    gDisplay.rows = rows;
    gDisplay.resized = true;
    std::fill(std::begin(gDisplay.rowDirty), std::end(gDisplay.rowDirty), true);
    // Only the cursor row is pulled into the new range; the column is left as it is and is not
    // checked here.
    gDisplay.cursorRow = std::min(gDisplay.cursorRow, rows - 1);
  }
  Notify();
}

int DisplayRows() {
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  return gDisplay.rows;
}

void DisplayWriteCells(int row, int column, const uint8_t* cells, int count) {
  {
    std::lock_guard<std::mutex> lock(gDisplay.mutex);
    int offset;
    // A run that falls wholly outside the display changes nothing, and the listener is not called.
    if (!Clip(row, column, &count, &offset)) return;
    std::memcpy(gDisplay.cells + offset, cells, static_cast<size_t>(count) * 2);
    MarkRows(offset, count);
  }
  Notify();
}

void DisplayFillCells(int row, int column, uint8_t ch, uint8_t attr, int count) {
  {
    std::lock_guard<std::mutex> lock(gDisplay.mutex);
    int offset;
    if (!Clip(row, column, &count, &offset)) return;
    for (int i = 0; i < count; ++i) {
      gDisplay.cells[offset + 2 * i] = ch;
      gDisplay.cells[offset + 2 * i + 1] = attr;
    }
    MarkRows(offset, count);
  }
  Notify();
}

void DisplayReadCells(int row, int column, uint8_t* cells, int count) {
  // The caller's buffer is blanked before clipping, so cells past the end, or the whole buffer
  // when Clip rejects the run, read as space on 7.
  for (int i = 0; i < count; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = 7;
  }
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  int offset;
  if (!Clip(row, column, &count, &offset)) return;
  std::memcpy(cells, gDisplay.cells + offset, static_cast<size_t>(count) * 2);
}

void DisplaySetCursor(int row, int column) {
  {
    std::lock_guard<std::mutex> lock(gDisplay.mutex);
    // Setting the position it already has marks nothing and does not notify; the position is
    // stored without a range check.
    if (row == gDisplay.cursorRow && column == gDisplay.cursorColumn) return;
    gDisplay.cursorRow = row;
    gDisplay.cursorColumn = column;
    gDisplay.cursorDirty = true;
  }
  Notify();
}

void DisplayGetCursor(int* row, int* column) {
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  *row = gDisplay.cursorRow;
  *column = gDisplay.cursorColumn;
}

void DisplaySetCursorShape(CursorShape shape) {
  {
    std::lock_guard<std::mutex> lock(gDisplay.mutex);
    if (gDisplay.shape == shape) return;
    gDisplay.shape = shape;
    gDisplay.cursorDirty = true;
  }
  Notify();
}

CursorShape DisplayGetCursorShape() {
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  return gDisplay.shape;
}

bool DisplayTakeChanges(DisplayChanges* out) {
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  // A pending cursor change or resize makes the result true even when no row is dirty.
  bool any = gDisplay.cursorDirty || gDisplay.resized;
  out->rows = gDisplay.rows;
  out->resized = gDisplay.resized;
  for (int r = 0; r < gDisplay.rows; ++r) {
    out->rowDirty[r] = gDisplay.rowDirty[r];
    // Rows that are not dirty leave out->cells untouched, so a host that passes the same
    // DisplayChanges each time keeps a full copy of the screen.
    if (gDisplay.rowDirty[r]) {
      any = true;
      std::memcpy(out->cells + r * kDisplayRowBytes, gDisplay.cells + r * kDisplayRowBytes, kDisplayRowBytes);
      gDisplay.rowDirty[r] = false;
    }
  }
  out->cursorRow = gDisplay.cursorRow;
  out->cursorColumn = gDisplay.cursorColumn;
  out->cursorShape = gDisplay.shape;
  gDisplay.cursorDirty = false;
  gDisplay.resized = false;
  return any;
}

// Does not set resized, so out->resized stays false; the dirty rows and cursor alone make the next
// DisplayTakeChanges report.
void DisplayMarkAllDirty() {
  {
    std::lock_guard<std::mutex> lock(gDisplay.mutex);
    std::fill(std::begin(gDisplay.rowDirty), std::end(gDisplay.rowDirty), true);
    gDisplay.cursorDirty = true;
  }
  Notify();
}

// Only stores the pointer; it does not notify, so a new listener sees nothing until the next
// change.
void DisplaySetChangeListener(void (*listener)()) { gDisplay.listener.store(listener); }

std::string DisplayRowText(int row) {
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  std::string text;
  if (row < 0 || row >= gDisplay.rows) return text;
  // Raw character bytes, with no code page translation; a shown row always gives 80 characters,
  // and any other row gives an empty string.
  for (int c = 0; c < kDisplayColumns; ++c) text.push_back(static_cast<char>(gDisplay.cells[row * kDisplayRowBytes + 2 * c]));
  return text;
}

uint8_t DisplayAttributeAt(int row, int column) {
  std::lock_guard<std::mutex> lock(gDisplay.mutex);
  // A cell outside the shown rows or columns gives attribute 0.
  if (row < 0 || row >= gDisplay.rows || column < 0 || column >= kDisplayColumns) return 0;
  return gDisplay.cells[row * kDisplayRowBytes + 2 * column + 1];
}
