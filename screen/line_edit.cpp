// The line editor: edits a NUL-terminated text in place at the console
// cursor, scrolling horizontally when the text may be wider than its field.
#include "screen/line_edit.h"

#include <algorithm>
#include <cstring>

#include "screen/console.h"
#include "screen/windows.h"

namespace {

constexpr int kScreenColumns = 80;  // no field is wider than the screen

// Insert mode lasts for the run of the program; it starts off.
struct LineEditState {
  bool insertMode = false;
};
LineEditState gLineEdit;

bool InList(const int32_t* list, int value) {
  if (!list) return false;
  for (int i = 0; i < 256 && list[i] != kListEnd; ++i)
    if (list[i] == value) return true;
  return false;
}

void ShowInsertShape() {
  if (gLineEdit.insertMode)
    CursorSolid();
  else
    CursorTerminal();
}

// The field as it stands on the screen: where it starts, its width and the
// first character of the text it shows.
struct Field {
  int column, row;  // window-relative start
  int width;
  int offset = 0;
};

// Keeps the cursor inside the visible width when the text can outgrow it.
void ScrollToCursor(Field& f, int cursor, int maxLength) {
  if (maxLength <= f.width) {
    f.offset = 0;
    return;
  }
  if (cursor < f.offset) f.offset = cursor;
  if (cursor >= f.offset + f.width) f.offset = cursor - f.width + 1;
}

// Redraws the visible part of the text in the current attribute, with one
// blank after it to wipe a character that was just removed.
void Redraw(const Field& f, const char* text, int length, int cursor) {
  ConsoleInfo info;
  ConGetInfo(&info);
  int room = info.right - info.left + 1 - f.column + 1;  // cells left in the window row
  int shown = std::clamp(length - f.offset, 0, f.width);
  int count = std::min(shown + 1, room);
  if (count > 0) {
    char cells[kScreenColumns + 1];
    std::memcpy(cells, text + f.offset, static_cast<size_t>(std::min(shown, count)));
    if (shown < count) cells[shown] = ' ';
    ConGotoXY(f.column, f.row);
    ConWrite(cells, count);
  }
  ConGotoXY(f.column + cursor - f.offset, f.row);
}

}  // namespace

bool LineEditInsertMode() { return gLineEdit.insertMode; }
void LineEditSetInsertMode(bool on) { gLineEdit.insertMode = on; }

int32_t LineEdit(char* text, int maxLength, int width, const int32_t* ignored, const int32_t* exitScans,
                 const int32_t* exitChars, int cursor) {
  int length = static_cast<int>(std::strlen(text));
  // A starting text longer than the limit is never cut: the buffer holds it,
  // so it may shrink and grow back to its length, but not beyond.
  maxLength = std::max({maxLength, length, 0});
  cursor = std::clamp(cursor, 0, length);
  Field field{ConWhereX(), ConWhereY(), std::clamp(width, 1, kScreenColumns)};
  ShowInsertShape();

  for (;;) {
    ScrollToCursor(field, cursor, maxLength);
    Redraw(field, text, length, cursor);

    uint16_t key = GetKey(0);
    int ch = key & 0xFF;
    int scan = key >> 8;
    if (InList(exitScans, scan) && InList(exitChars, ch)) {
      while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
      return ch * 1000 + scan;
    }
    if (InList(ignored, ch)) continue;

    if (ch == 8) {  // Backspace
      if (cursor > 0) {
        std::memmove(text + cursor - 1, text + cursor, static_cast<size_t>(length - cursor + 1));
        --cursor;
        --length;
      }
    } else if (ch == 255) {
      return 0;
    } else if (ch != 0) {
      if (cursor >= maxLength) continue;
      if (gLineEdit.insertMode && cursor < length && length < maxLength) {
        std::memmove(text + cursor + 1, text + cursor, static_cast<size_t>(length - cursor + 1));
        ++length;
      }
      bool atEnd = cursor == length;
      text[cursor++] = static_cast<char>(ch);
      if (atEnd) text[++length] = '\0';
    } else {
      switch (scan) {
        case 77:  // Right
          if (cursor < length) ++cursor;
          break;
        case 75:  // Left
          if (cursor > 0) --cursor;
          break;
        case 82:  // Insert
          gLineEdit.insertMode = !gLineEdit.insertMode;
          ShowInsertShape();
          break;
        case 83:  // Delete
          if (cursor < length) {
            std::memmove(text + cursor, text + cursor + 1, static_cast<size_t>(length - cursor));
            --length;
          }
          break;
        case 71:  // Home
          cursor = 0;
          break;
        case 79:  // End
          cursor = length;
          break;
        default:
          break;
      }
    }
  }
}
