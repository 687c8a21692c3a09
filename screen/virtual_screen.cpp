// Virtual screen operations, the writer/flusher exclusion and the flush.
#include "screen/virtual_screen.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/display.h"

VirtualScreen gVirtualScreen;
Signal gVsChanged;

namespace {

constexpr int kRowBytes = 160;
constexpr int32_t kScrollFlushBacklog = 2048;

std::atomic<int32_t (*)()> gBacklogSource{nullptr};

// Writer/flusher exclusion: writers hold bufferMutex for one change at a
// time; a flush is marked running (flushing, under flushMutex) for its whole
// run and takes bufferMutex while it copies.  A second flusher waits at most
// 1 ms for the running one and otherwise returns, so flushes never queue and
// a writer waits for at most one copy.
std::mutex gBufferMutex;
std::mutex gFlushMutex;
std::condition_variable gFlushDone;
bool gFlushing = false;

// Marks a flush running; false when another one still runs after 1 ms.
bool FlushBegin() {
  std::unique_lock<std::mutex> lock(gFlushMutex);
  if (gFlushing && !gFlushDone.wait_for(lock, std::chrono::milliseconds(1), [] { return !gFlushing; }))
    return false;
  gFlushing = true;
  return true;
}

void FlushEnd() {
  {
    std::lock_guard<std::mutex> lock(gFlushMutex);
    gFlushing = false;
  }
  gFlushDone.notify_all();
}

VirtualScreen& vs = gVirtualScreen;

void MarkDirty(int32_t first, int32_t last) {
  bool was = vs.dirtyFirst == -1;
  if (vs.dirtyFirst == -1 || first < vs.dirtyFirst) vs.dirtyFirst = first;
  if (vs.dirtyLast == -1 || last > vs.dirtyLast) vs.dirtyLast = last;
  if (was) gVsChanged.Notify();
}

void MarkRows(int32_t top, int32_t bottom) { MarkDirty((top - 1) * kRowBytes, bottom * kRowBytes - 1); }

void BlankRow(int32_t row) {
  uint8_t* p = vs.cells + (row - 1) * kRowBytes;
  for (int c = 0; c < 80; ++c) {
    p[2 * c] = ' ';
    p[2 * c + 1] = vs.attribute;
  }
}

bool RowsValid(int32_t top, int32_t bottom) { return vs.cells && top >= 1 && bottom <= vs.rows && top <= bottom; }

void ScrollUpLocked(int32_t top, int32_t bottom, int32_t count) {
  if (!RowsValid(top, bottom)) return;
  count = std::min(count, bottom - top + 1);
  if (count <= 0) return;
  int32_t keep = bottom - top + 1 - count;
  if (keep > 0)
    std::memmove(vs.cells + (top - 1) * kRowBytes, vs.cells + (top - 1 + count) * kRowBytes,
                 static_cast<size_t>(keep) * kRowBytes);
  for (int32_t r = bottom - count + 1; r <= bottom; ++r) BlankRow(r);
  MarkRows(top, bottom);
}

void ScrollDownLocked(int32_t top, int32_t bottom, int32_t count) {
  if (!RowsValid(top, bottom)) return;
  count = std::min(count, bottom - top + 1);
  if (count <= 0) return;
  int32_t keep = bottom - top + 1 - count;
  if (keep > 0)
    std::memmove(vs.cells + (top - 1 + count) * kRowBytes, vs.cells + (top - 1) * kRowBytes,
                 static_cast<size_t>(keep) * kRowBytes);
  for (int32_t r = top; r < top + count; ++r) BlankRow(r);
  MarkRows(top, bottom);
}

// The line-feed check after the row was increased; true when it scrolled.
bool LineFeedCheck() {
  if (vs.originMode) {
    if (vs.row > vs.regionBottom) {
      ScrollUpLocked(vs.regionTop, vs.regionBottom, 1);
      vs.row = vs.regionBottom;
      return true;
    }
    return false;
  }
  if (vs.row == vs.regionBottom + 1) {
    ScrollUpLocked(vs.regionTop, vs.regionBottom, 1);
    vs.row = vs.regionBottom;
    return true;
  }
  if (vs.row > vs.rows) vs.row = vs.rows;
  return false;
}

void ClearLocked() {
  if (!vs.cells) return;
  for (int32_t r = 1; r <= vs.rows; ++r) BlankRow(r);
  vs.column = 1;
  vs.row = 1;
  MarkDirty(0, vs.size - 1);
}

int32_t Backlog() {
  auto fn = gBacklogSource.load();
  return fn ? fn() : 0;
}

void CursorMoved() { gVsChanged.Notify(); }

}  // namespace

void VsSetBacklogSource(int32_t (*backlog)()) { gBacklogSource.store(backlog); }

void VsLock() { gBufferMutex.lock(); }

void VsUnlock() { gBufferMutex.unlock(); }

void VsInit(int rows) {
  rows = std::clamp(rows, 1, 50);
  if (!vs.initialised) {
    vs.originMode = 1;
    vs.autoWrap = 1;
    vs.initialised = true;
  }
  VsLock();
  if (!vs.cells) {
    vs.cells = new uint8_t[static_cast<size_t>(rows) * kRowBytes];
    vs.size = rows * kRowBytes;
    vs.rows = rows;
  }
  vs.rows = std::min(rows, vs.size / kRowBytes);
  vs.attribute = 7;
  vs.regionTop = 1;
  vs.regionBottom = vs.rows;
  vs.shownColumn = vs.shownRow = -1;
  ClearLocked();
  VsUnlock();
  while (VsPending()) VsFlush();
}

void VsRelease() {
  VsLock();
  delete[] vs.cells;
  vs.cells = nullptr;
  vs.size = 0;
  vs.rows = 0;
  vs.dirtyFirst = vs.dirtyLast = -1;
  VsUnlock();
}

void VsClear() {
  VsLock();
  ClearLocked();
  VsUnlock();
}

void VsGotoXY(int32_t column, int32_t row) {
  VsLock();
  if (column < 1) column = 1;
  if (row < 1) row = 1;
  if (row > vs.rows) row = vs.rows;
  if (column > 80) column = 80;
  if (vs.originMode) {
    row = row + vs.regionTop - 1;
    if (row > vs.regionBottom) row = vs.regionBottom;
  }
  vs.column = column;
  vs.row = row;
  VsUnlock();
  CursorMoved();
}

int32_t VsWhereX() { return vs.column; }

int32_t VsWhereY() { return vs.originMode ? vs.row - vs.regionTop + 1 : vs.row; }

// Glyph bytes go into the cells in runs: the lock is taken once for the
// bytes up to a scroll that has to be shown, and each run within a row is
// marked changed once.  The result is the same as writing the bytes one by
// one: BS, LF and CR move the cursor, every other byte is a glyph.
void VsPutBytes(const uint8_t* bytes, int length) {
  bool scrolled = false;
  int i = 0;
  while (i < length) {
    bool moved = false;  // a byte below 32 went by: the cursor is news
    bool flush = false;
    VsLock();
    if (!vs.cells) {
      VsUnlock();
      return;
    }
    while (i < length) {
      uint8_t b = bytes[i];
      if (b == 8) {
        if (vs.column > 1) --vs.column;
        moved = true;
        ++i;
        continue;
      }
      if (b == 10) {
        ++vs.row;
        scrolled = LineFeedCheck();
        moved = true;
        ++i;
        continue;
      }
      if (b == 13) {
        vs.column = 1;
        moved = true;
        ++i;
        continue;
      }
      if (vs.column > 80) {
        if (vs.autoWrap) {
          vs.column = 1;
          ++vs.row;
          scrolled = LineFeedCheck();
        } else {
          vs.column = 80;
        }
      }
      // The first glyph, then the glyphs after it that fit in the row.
      int32_t start = (vs.row - 1) * kRowBytes + (vs.column - 1) * 2;
      uint8_t* cell = vs.cells + start;
      uint8_t attribute = vs.attribute;
      cell[0] = b;
      cell[1] = attribute;
      if (b < 32) moved = true;
      ++i;
      int32_t written = 1;
      if (scrolled) {
        // Under light load every scroll is shown at once; under heavy load
        // the screen thread collects several scrolls into one write.
        flush = true;
      } else {
        int32_t room = 80 - vs.column;
        while (written <= room && i < length) {
          uint8_t g = bytes[i];
          if (g == 8 || g == 10 || g == 13) break;
          if (g < 32) moved = true;
          cell[2 * written] = g;
          cell[2 * written + 1] = attribute;
          ++written;
          ++i;
        }
      }
      vs.column += written;
      MarkDirty(start, start + 2 * written - 1);
      if (flush) break;
    }
    VsUnlock();
    if (moved) CursorMoved();
    if (flush) {
      if (Backlog() < kScrollFlushBacklog)
        while (VsPending()) VsFlush();
      scrolled = false;
    }
  }
}

void VsPutString(const char* text) { VsPutBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text))); }

void VsSetForeground(int colour) {
  vs.attribute = static_cast<uint8_t>((vs.attribute & 0x70) | (colour & 0x0F) | ((colour & 0x10) << 3));
}

void VsSetBackground(int colour) {
  vs.attribute = static_cast<uint8_t>((vs.attribute & 0x8F) | ((colour << 4) & 0x70));
}

void VsSetAttribute(uint8_t attribute) { vs.attribute = attribute; }

uint8_t VsGetAttribute() { return vs.attribute; }

void VsSetAutoWrap(int on) { vs.autoWrap = on; }

void VsSetRegion(int32_t top, int32_t bottom, int32_t origin) {
  VsLock();
  vs.regionTop = top;
  vs.regionBottom = bottom;
  vs.originMode = origin;
  VsUnlock();
}

void VsScrollUp(int32_t top, int32_t bottom, int32_t count) {
  VsLock();
  ScrollUpLocked(top, bottom, count);
  VsUnlock();
}

void VsScrollDown(int32_t top, int32_t bottom, int32_t count) {
  VsLock();
  ScrollDownLocked(top, bottom, count);
  VsUnlock();
}

void VsDeleteLines(int32_t count) {
  VsLock();
  if (vs.row >= vs.regionTop && vs.row <= vs.regionBottom) ScrollUpLocked(vs.row, vs.regionBottom, count);
  VsUnlock();
}

void VsInsertLines(int32_t count) {
  VsLock();
  if (vs.row >= vs.regionTop && vs.row <= vs.regionBottom) ScrollDownLocked(vs.row, vs.regionBottom, count);
  VsUnlock();
}

void VsDeleteChars(int32_t count) {
  VsLock();
  if (vs.cells && vs.column <= 80) {
    uint8_t* row = vs.cells + (vs.row - 1) * kRowBytes;
    int32_t start = vs.column - 1;
    count = std::min(count, 80 - start);
    if (count > 0) {
      std::memmove(row + start * 2, row + (start + count) * 2, static_cast<size_t>(80 - start - count) * 2);
      for (int c = 80 - count; c < 80; ++c) {
        row[2 * c] = ' ';
        row[2 * c + 1] = vs.attribute;
      }
      MarkRows(vs.row, vs.row);
    }
  }
  VsUnlock();
}

void VsInsertChars(int32_t count) {
  VsLock();
  if (vs.cells && vs.column <= 80) {
    uint8_t* row = vs.cells + (vs.row - 1) * kRowBytes;
    int32_t start = vs.column - 1;
    count = std::min(count, 80 - start);
    if (count > 0) {
      std::memmove(row + (start + count) * 2, row + start * 2, static_cast<size_t>(80 - start - count) * 2);
      for (int c = start; c < start + count; ++c) {
        row[2 * c] = ' ';
        row[2 * c + 1] = vs.attribute;
      }
      MarkRows(vs.row, vs.row);
    }
  }
  VsUnlock();
}

void VsFlush() {
  if (!FlushBegin()) return;
  struct Running {
    ~Running() { FlushEnd(); }
  } running;
  std::lock_guard<std::mutex> buffer(gBufferMutex);
  if (vs.column != vs.shownColumn || vs.row != vs.shownRow) {
    DisplaySetCursor(vs.row - 1, std::min(vs.column, 80) - 1);
    vs.shownColumn = vs.column;
    vs.shownRow = vs.row;
  }
  if (vs.dirtyFirst != -1 && vs.cells) {
    int32_t startRow = vs.dirtyFirst / kRowBytes;
    int32_t startColumn = (vs.dirtyFirst % kRowBytes) / 2;
    int32_t firstCell = vs.dirtyFirst / 2;
    int32_t lastCell = vs.dirtyLast / 2;
    DisplayWriteCells(startRow, startColumn, vs.cells + firstCell * 2, lastCell - firstCell + 1);
  }
  __atomic_store_n(&vs.dirtyFirst, -1, __ATOMIC_RELEASE);
  vs.dirtyLast = -1;
}

bool VsPending() { return __atomic_load_n(&vs.dirtyFirst, __ATOMIC_ACQUIRE) != -1; }
