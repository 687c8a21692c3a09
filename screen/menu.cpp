// Vertical menus: drawing the rows, moving the selection, hot letters and
// what Enter does for each kind of item; the help line on the status row.
#include "screen/menu.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/config.h"
#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

namespace {

constexpr int kScreenColumns = 80;

// Same packing as ConSetColor, with fg bit 4 in bit 7 and the background in bits 4 to 6:
// MenuAttr(20, 1) = 0x10 | 4 | 0x80 = 0x94.
uint8_t MenuAttr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 0x0F) | ((fg & 0x10) << 3)); }

// Numbers are read and written byte-wise: an item may point straight at a
// field of the packed configuration record, which need not be aligned.
template <typename T>
T Load(const void* v) {
  T value;
  std::memcpy(&value, v, sizeof value);
  return value;
}
template <typename T>
void Store(void* v, T value) {
  std::memcpy(v, &value, sizeof value);
}

// Stops only at the kMenuEnd sentinel, which must be present; gives -1 when the sentinel is the
// first item.
int LastItem(const MenuItem* items) {
  int i = 0;
  while (std::strcmp(items[i].text, kMenuEnd) != 0) ++i;
  return i - 1;
}

// The text an item shows in its value column.
void ValueText(const MenuItem& item, char* out, size_t size) {
  out[0] = '\0';
  const void* v = item.value;
  switch (item.kind) {
    case 'c':
      if (v) std::snprintf(out, size, "%c", *static_cast<const char*>(v));
      break;
    case 'd':
      if (v) std::snprintf(out, size, "%d", Load<int16_t>(v));
      break;
    case 'h':
      if (v) std::snprintf(out, size, "%X", Load<uint16_t>(v));
      break;
    case 'l':
      if (v) std::snprintf(out, size, "%ld", static_cast<long>(Load<int32_t>(v)));
      break;
    case 's':
      if (v) std::snprintf(out, size, "%s", static_cast<const char*>(v));
      break;
    case 'p':
      // A password: one asterisk per character, so it is not read over a
      // shoulder; the text itself shows only while it is edited.
      if (v) {
        // Capped at size - 1 so the asterisks and the terminator fit in out.
        size_t n = std::min(std::strlen(static_cast<const char*>(v)), size - 1);
        std::memset(out, '*', n);
        out[n] = '\0';
      }
      break;
    case 'y':
      if (v) std::snprintf(out, size, "%s", Load<int16_t>(v) ? "Yes" : "No");
      break;
    case 'o':
      if (v) std::snprintf(out, size, "%s", Load<int16_t>(v) ? "On" : "Off");
      break;
    case 'f':
      // Small numbers stand in for "no text" in some tables; only a real
      // pointer is shown.
      if (reinterpret_cast<uintptr_t>(v) > 50) std::snprintf(out, size, "%s", static_cast<const char*>(v));
      break;
    default:
      break;
  }
}

// Characters 1 to 254 except Backspace and the digits (and, for hexadecimal,
// A to F and a to f): what a number field ignores.
std::vector<int32_t> NumberIgnoreList(bool hex) {
  std::vector<int32_t> list;
  // The list holds at most 243 codes plus the end marker, within the 256 entries the line editor
  // scans; 255 is not in it, so that character still ends the edit.
  for (int c = 1; c <= 254; ++c) {
    // Backspace is kept so a number can still be shortened.
    bool keep = c == 8 || (c >= '0' && c <= '9');
    if (hex) keep = keep || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!keep) list.push_back(c);
  }
  list.push_back(kListEnd);
  return list;
}

// Edits a 'c', 'd', 'h', 'l' or 's' value with the line editor at the
// cursor, then stores the text back into the value.
void EditValue(MenuItem& item) {
  // The buffer has at least 17 bytes so the number text from ValueText fits even with a short
  // editLength, such as "-32768" for a 'd' item of length 3.
  int length = std::max(item.editLength, 0);
  std::vector<char> buffer(static_cast<size_t>(std::max(length, 16)) + 1, '\0');
  if (item.kind == 's' || item.kind == 'p') {
    // The buffer is zero-filled and longer than length, so a copy cut at length bytes is still
    // terminated.
    if (item.value) std::strncpy(buffer.data(), static_cast<const char*>(item.value), static_cast<size_t>(length));
  } else {
    ValueText(item, buffer.data(), buffer.size());
  }
  // A key ends the edit only when both its scan code and its character are listed: Enter 13/28,
  // Escape 27/1, keypad Enter 13/224. The result is not looked at, so whatever was typed is stored
  // whichever of these keys ended it.
  static const int32_t kExitScans[] = {28, 1, 224, kListEnd};
  static const int32_t kExitChars[] = {13, 27, kListEnd};
  std::vector<int32_t> ignored;
  if (item.kind == 'd' || item.kind == 'l') ignored = NumberIgnoreList(false);
  if (item.kind == 'h') ignored = NumberIgnoreList(true);
  LineEdit(buffer.data(), length, item.valueWidth, ignored.empty() ? nullptr : ignored.data(), kExitScans, kExitChars,
           0);
  if (!item.value) return;
  switch (item.kind) {
    case 'c':
      *static_cast<char*>(item.value) = buffer[0];
      break;
    // strtol stops at the first non-digit and gives 0 for an empty text, so a cleared field stores
    // 0.
    case 'd': {
      // A number the field cannot hold leaves the field as it was.
      long number = std::strtol(buffer.data(), nullptr, 10);
      if (number >= INT16_MIN && number <= INT16_MAX) Store(item.value, static_cast<int16_t>(number));
      break;
    }
    case 'h': {
      unsigned long number = std::strtoul(buffer.data(), nullptr, 16);
      if (number <= UINT16_MAX) Store(item.value, static_cast<uint16_t>(number));
      break;
    }
    case 'l': {
      long long number = std::strtoll(buffer.data(), nullptr, 10);
      if (number >= INT32_MIN && number <= INT32_MAX) Store(item.value, static_cast<int32_t>(number));
      break;
    }
    case 's':
    case 'p': {
      char* out = static_cast<char*>(item.value);
      // The value must hold editLength + 1 bytes; a starting text longer than that is cut at
      // length when stored.
      std::memcpy(out, buffer.data(), static_cast<size_t>(length));
      out[length] = '\0';
      break;
    }
    default:
      break;
  }
}

}  // namespace

void MenuItemSet(MenuItem* item, const char* text, int valueColumn, int valueWidth, int editLength, int hotLetter,
                 char kind, void (*action)(void*), void* value) {
  // Zero-filling first leaves no old bytes after a shorter label, and copying at most size - 1
  // keeps the last byte a terminator.
  std::memset(item->text, 0, sizeof item->text);
  std::strncpy(item->text, text, sizeof item->text - 1);
  item->valueColumn = valueColumn;
  item->valueWidth = valueWidth;
  item->editLength = editLength;
  item->hotLetter = hotLetter;
  item->kind = kind;
  item->action = action;
  item->value = value;
}

MenuColors MenuColorsFromConfig() {
  const ColorsBlock c = gConfig.Colors;  // a copy: the record is packed
  MenuColors m;
  m.helpFg = c.StatusLineFg;
  m.helpBg = c.StatusLineBg;
  m.textFg = c.MenuFg;
  m.textBg = c.MenuBg;
  m.secondaryFg = c.MenuSecondaryFg;
  m.borderFg = c.MenuBorderFg;
  m.borderBg = c.MenuBorderBg;
  m.highlightFg = c.MenuHighlightFg;
  m.highlightBg = c.MenuHighlightBg;
  return m;
}

int MenuDrawItems(int selected, int firstShown, int rowOffset, int columnOffset, const MenuItem* items, int textFg,
                  int textBg, int secondaryFg, int highlightFg, int highlightBg, int width) {
  int last = LastItem(items);
  ConsoleInfo info;
  ConGetInfo(&info);
  int left = info.left + columnOffset;
  int top = info.top + rowOffset;
  // Draws no more rows than fit below top in the window or than remain from firstShown to the last
  // item; width is cut at the screen's right edge.
  int rows = std::min(info.bottom - top + 1, last - firstShown + 1);
  width = std::min(width, kScreenColumns - left + 1);
  if (rows <= 0 || width <= 0 || firstShown < 0) return last;

  uint8_t normal = MenuAttr(textFg, textBg), hot = MenuAttr(secondaryFg, textBg),
          highlight = MenuAttr(highlightFg, highlightBg);
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * width * 2);
  for (int r = 0; r < rows; ++r) {
    const MenuItem& item = items[firstShown + r];
    uint8_t* row = cells.data() + static_cast<size_t>(r) * width * 2;
    // Label, then blanks up to the value column.
    std::vector<uint8_t> line(static_cast<size_t>(width), ' ');
    int n = static_cast<int>(strnlen(item.text, sizeof item.text));
    for (int i = 0; i < n && i < width; ++i) line[i] = static_cast<uint8_t>(item.text[i]);
    // The value and its filler after its end.
    char value[256];
    ValueText(item, value, sizeof value);
    int valueLength = static_cast<int>(std::strlen(value));
    // String, password and 'f' values fill the rest of their width with 0xB0 cells; other kinds
    // pad with blanks.
    uint8_t filler = (item.kind == 's' || item.kind == 'p' || item.kind == 'f') ? 0xB0 : ' ';
    for (int i = 0; i < item.valueWidth; ++i) {
      int c = item.valueColumn + i;
      // Value cells that fall outside the drawn width are dropped.
      if (c < 0 || c >= width) continue;
      line[c] = i < valueLength ? static_cast<uint8_t>(value[i]) : filler;
    }
    bool isSelected = firstShown + r == selected;
    for (int c = 0; c < width; ++c) {
      row[2 * c] = line[c];
      // hotLetter is 1-based, so 0 or less marks no letter; a selected row is all highlight, the
      // hot letter included.
      row[2 * c + 1] = isSelected ? highlight : (c == item.hotLetter - 1 ? hot : normal);
    }
  }
  // The whole block goes out in one write, placed from the console window's top-left corner.
  ConWriteRect(left, top, left + width - 1, top + rows - 1, cells.data());
  return last;
}

int HelpLineRow() {
  int16_t row = gConfig.Display.StatusLineRow;
  // A configured row of 0 or less falls back to row 25.
  return row > 0 ? row : 25;
}

void HelpLineShow(const char* text) {
  const char* lines[] = {text};
  MenuColors c = MenuColorsFromConfig();
  HelpLine(lines, HelpLineRow(), 0, c.helpFg, c.helpBg);
}

void HelpLine(const char* const* lines, int row, int index, int fg, int bg) {
  if (!lines || row < 1 || index < 0) return;
  const char* text = lines[index];
  if (!text) text = "";
  uint8_t attr = MenuAttr(fg, bg);
  uint8_t cells[kScreenColumns * 2];
  // Text fills at most 79 columns; column 80 always gets 0xB1 and the rest are blanks in the same
  // attribute.
  size_t n = strnlen(text, kScreenColumns - 1);
  for (int c = 0; c < kScreenColumns; ++c) {
    cells[2 * c] = c < static_cast<int>(n) ? static_cast<uint8_t>(text[c]) : ' ';
    cells[2 * c + 1] = attr;
  }
  cells[2 * (kScreenColumns - 1)] = 0xB1;
  ConWriteRect(1, row, kScreenColumns, row, cells);
}

int32_t MenuRun(int left, int top, int right, int bottom, int statusRow, MenuItem* items, const char* const* helpLines,
                const char* const* editHelpLines, uint16_t exitKey, int rowOffset, int columnOffset, int width,
                const MenuColors& colors, const char* title, int initial, bool arrowsLeave) {
  ConsoleInfo saved;
  ConGetInfo(&saved);
  CursorHidden();
  // The console window is the box's inside, one cell in from each edge, so items are drawn within
  // the frame.
  ConWindow(left + 1, top + 1, right - 1, bottom - 1);
  ConSetColor(colors.textFg);
  ConSetBackground(colors.textBg);
  bool framed = title && *title;
  // With no title no frame is opened; when WindowOpen fails the menu still runs and closes no
  // window at the end.
  if (framed && WindowOpen(left, top, right, bottom, colors.textFg, colors.textBg, colors.borderFg, colors.borderBg,
                           title, initial != 0) != 0)
    framed = false;

  int last = LastItem(items);
  // The box height less its two frame rows and rowOffset, at least 1: top 5, bottom 16, rowOffset
  // 1 gives 16 - 5 - 1 - 1 = 9.
  int visible = std::max(bottom - top - rowOffset - 1, 1);
  // initial is 1-based: 0 or less starts on the first item, and a value past the end stops on the
  // last.
  int selected = std::clamp(initial > 0 ? initial - 1 : 0, 0, std::max(last, 0));
  // Keeps a starting selection below the box on the bottom row.
  int firstShown = std::max(selected - visible + 1, 0);
  // Puts the selection on the bottom shown row, or scrolls to the top inside the first page:
  // visible 9 and selected 12 give firstShown 4.
  auto scrollToBottomRow = [&] { firstShown = std::max(selected - visible + 1, 0); };
  auto draw = [&] {
    MenuDrawItems(selected, firstShown, rowOffset, columnOffset, items, colors.textFg, colors.textBg,
                  colors.secondaryFg, colors.highlightFg, colors.highlightBg, width);
    if (statusRow > 0 && last >= 0) HelpLine(helpLines, statusRow, selected, colors.helpFg, colors.helpBg);
  };

  int32_t result = -1;
  for (;;) {
    draw();
    // Poll for a key; Left and Right may end the menu without being taken.
    uint16_t key = 0;
    while (!KeyboardPeek(&key)) KeyboardWaitAvailable(10);
    // KeyboardPeek leaves the key waiting, so a Left or Right that ends the menu is still there
    // for the caller to read.
    if (arrowsLeave && (key == kKeyLeft || key == kKeyRight)) {
      result = key;
      break;
    }
    key = GetKey(0);
    if (key == exitKey) {
      result = -1;
      break;
    }
    // An empty menu (last -1) ends only on exitKey or, with arrowsLeave, on Left or Right.
    if (last < 0) continue;

    bool activate = false;
    switch (key) {
      case kKeyHome:
        selected = firstShown = 0;
        break;
      case kKeyUp:
        if (selected > 0) --selected;
        // Moving onto the top shown row already scrolls up one, keeping the row above in view:
        // firstShown 3 with selected 4 going to 3 gives firstShown 2.
        if (selected <= firstShown) firstShown = std::max(firstShown - 1, 0);
        firstShown = std::min(firstShown, selected);
        break;
      case kKeyDown:
        if (selected < last) ++selected;
        // Scrolls one row once the selection passes the bottom shown row.
        if (selected >= firstShown + visible) firstShown = std::min(firstShown + 1, std::max(last - 1, 0));
        break;
      case kKeyPgUp:
        selected = std::max(selected - visible, 0);
        scrollToBottomRow();
        break;
      case kKeyPgDn:
        selected = std::min(selected + visible, last);
        scrollToBottomRow();
        break;
      case kKeyEnd:
        selected = last;
        scrollToBottomRow();
        break;
      case kKeyEnter:
      case kKeyPadEnter:
        activate = true;
        break;
      default: {
        // A hot letter: search the items after the selection, wrap to the
        // first, and look at the selected item last.
        int ch = std::toupper(key & 0xFF);
        if (ch == 0) break;
        // Steps 1 to last + 1 visit each item once, ending on the selection: with 5 items and
        // selection 3 the order is 4, 0, 1, 2, 3.
        for (int step = 1; step <= last + 1 && !activate; ++step) {
          int i = (selected + step) % (last + 1);
          const MenuItem& item = items[i];
          int pos = item.hotLetter - 1;
          // An item whose hot letter lies outside its label cannot be chosen by a letter.
          if (pos < 0 || pos >= static_cast<int>(strnlen(item.text, sizeof item.text))) continue;
          if (std::toupper(static_cast<unsigned char>(item.text[pos])) == ch) {
            selected = i;
            scrollToBottomRow();
            activate = true;
          }
        }
        // Redrawn before acting so the edit or action starts with the chosen row highlighted.
        if (activate) draw();
        break;
      }
    }
    if (!activate) continue;

    MenuItem& item = items[selected];
    // The cursor goes to the selected row's value column, window-relative and 1-based.
    ConGotoXY(columnOffset + item.valueColumn + 1, rowOffset + selected - firstShown + 1);
    CursorTerminal();
    bool leave = false;
    switch (item.kind) {
      case 'c':
      case 'd':
      case 'h':
      case 'l':
      case 's':
      case 'p':
        if (statusRow > 0) HelpLine(editHelpLines, statusRow, selected, colors.helpFg, colors.helpBg);
        ConSetColor(colors.highlightFg);
        ConSetBackground(colors.highlightBg);
        EditValue(item);
        ConSetColor(colors.textFg);
        ConSetBackground(colors.textBg);
        break;
      case 'y':
      case 'o':
        // Any nonzero value counts as set and becomes 0; 0 becomes 1.
        if (item.value) Store<int16_t>(item.value, Load<int16_t>(item.value) ? 0 : 1);
        break;
      case 'f':
      case 'g':
        if (statusRow > 0) HelpLine(editHelpLines, statusRow, selected, colors.helpFg, colors.helpBg);
        if (item.action) item.action(item.value);
        if (item.kind == 'g') {
          // 'g' returns the 1-based item number after its action; exitKey gives -1 and a leaving
          // arrow its own key code.
          result = selected + 1;
          leave = true;
        }
        break;
      case 'r':
        // 'r' returns the 0-based index and runs no action.
        result = selected;
        leave = true;
        break;
      default:
        break;
    }
    CursorHidden();
    if (leave) break;
  }

  CursorTerminal();
  if (framed) WindowClose();
  // Restores the window, attribute and cursor read at entry, after the frame is closed.
  ConWindow(saved.left, saved.top, saved.right, saved.bottom);
  ConSetAttribute(saved.attribute);
  ConGotoXY(saved.cursorColumn, saved.cursorRow);
  return result;
}

void BarMenuDraw(int columnOffset, const char* const* labels, int row, int selected, int fg, int bg, int selectedFg,
                 int selectedBg) {
  ConsoleInfo info;
  ConGetInfo(&info);
  int column = info.left + columnOffset;
  int absRow = info.top + row - 1;
  uint8_t normal = MenuAttr(fg, bg), chosen = MenuAttr(selectedFg, selectedBg);
  // Each label is followed by two blanks in the normal attribute; drawing stops at the sentinel or
  // the screen's right edge, and the label that crosses column 80 is cut there.
  for (int i = 0; std::strcmp(labels[i], kMenuEnd) != 0 && column <= kScreenColumns; ++i) {
    std::vector<uint8_t> cells;
    for (const char* t = labels[i]; *t; ++t) {
      cells.push_back(static_cast<uint8_t>(*t));
      cells.push_back(i == selected ? chosen : normal);
    }
    for (int b = 0; b < 2; ++b) {
      cells.push_back(' ');
      cells.push_back(normal);
    }
    int count = std::min(static_cast<int>(cells.size() / 2), kScreenColumns - column + 1);
    ConWriteRect(column, absRow, column + count - 1, absRow, cells.data());
    column += count;
  }
}

uint16_t BarMenuStep(int columnOffset, const char* const* labels, const char* const* helpLines, int row, int statusRow,
                     int* selected, const MenuColors& colors) {
  // Stays -1 for a bar with no labels, and then the key is returned with nothing moved.
  int last = -1;
  while (std::strcmp(labels[last + 1], kMenuEnd) != 0) ++last;
  auto draw = [&] {
    BarMenuDraw(columnOffset, labels, row, *selected, colors.textFg, colors.textBg, colors.highlightFg,
                colors.highlightBg);
    if (statusRow > 0 && last >= 0) HelpLine(helpLines, statusRow, *selected, colors.helpFg, colors.helpBg);
  };
  draw();
  uint16_t key = GetKey(0);
  if (last < 0) return key;
  // Left and Right wrap around the ends.
  switch (key) {
    case kKeyRight:
      *selected = *selected >= last ? 0 : *selected + 1;
      break;
    case kKeyLeft:
      *selected = *selected <= 0 ? last : *selected - 1;
      break;
    case kKeyHome:
      *selected = 0;
      break;
    case kKeyEnd:
      *selected = last;
      break;
    default:
      break;
  }
  // Drawn again so the new selection and its help line show before the caller handles the key;
  // every key is returned, used here or not.
  draw();
  return key;
}

namespace {

void MenuEdge(int left, int right, int row, uint8_t ch) {
  left = std::max(left, 1);
  right = std::min(right, kScreenColumns);
  if (right < left || row < 1) return;
  // The edge always uses the configured menu border colours.
  const int16_t fg = gConfig.Colors.MenuBorderFg, bg = gConfig.Colors.MenuBorderBg;
  uint8_t attr = MenuAttr(fg, bg);
  std::vector<uint8_t> cells;
  for (int c = left; c <= right; ++c) {
    cells.push_back(ch);
    cells.push_back(attr);
  }
  // Absolute coordinates: the edge ignores the current console window.
  ConWriteRect(left, row, right, row, cells.data());
}

}  // namespace

void MenuEdgeTop(int left, int right, int row) { MenuEdge(left, right, row, 0xDF); }
void MenuEdgeBottom(int left, int right, int row) { MenuEdge(left, right, row, 0xDC); }
