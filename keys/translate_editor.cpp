// The translate table editor: half a table at a time as numbers or
// characters, values changed by number, the table's half of the file written
// when the editor is left.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/config.h"
#include "keys/macro_screens.h"
#include "keys/translate_tables.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/windows.h"

namespace {

constexpr int kHalf = 128;
constexpr uint8_t kArrow = 26;
constexpr uint8_t kBell = 7;
constexpr int kLegendRow = 19;  // window rows: cells on 2..17, legend and questions below

uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 0x0F)); }

struct TranslateView {
  uint16_t table[kXlateEntries];
  bool high = false;       // showing 128..255
  bool characters = false;  // character view instead of numbers
  MenuColors colors;
};

// Writes bytes as glyphs at a window position (control characters included).
void PutCells(int column, int row, const uint8_t* text, int length, uint8_t attr) {
  ConsoleInfo info;
  ConGetInfo(&info);
  std::vector<uint8_t> cells(static_cast<size_t>(length) * 2);
  for (int i = 0; i < length; ++i) {
    cells[2 * i] = text[i];
    cells[2 * i + 1] = attr;
  }
  int left = info.left + column - 1, top = info.top + row - 1;
  ConWriteRect(left, top, left + length - 1, top, cells.data());
}

// The seven cells of one entry: "%3d%c%3hd" or "%3c%c%-3c", the bell as "BEL".
void FormatCell(const TranslateView& v, int i, uint8_t* out) {
  int index = (v.high ? kHalf : 0) + i;
  uint16_t value = v.table[index];
  char text[16];
  if (!v.characters) {
    std::snprintf(text, sizeof text, "%3d%c%3hd", index, kArrow, static_cast<short>(value));
    std::memcpy(out, text, 7);
    return;
  }
  uint8_t ch = static_cast<uint8_t>(value & 0xFF);
  std::memset(out, ' ', 7);
  if (index == kBell) {
    std::memcpy(out, "BEL", 3);
  } else {
    out[2] = static_cast<uint8_t>(index);
  }
  out[3] = kArrow;
  if (ch == kBell)
    std::memcpy(out + 4, "BEL", 3);
  else
    out[4] = ch;
}

void Draw(const TranslateView& v) {
  uint8_t normal = Attr(v.colors.textFg, v.colors.textBg);
  uint8_t bright = Attr(v.colors.highlightFg, v.colors.highlightBg);
  ConSetColor(v.colors.textFg);
  ConSetBackground(v.colors.textBg);
  ConClearWindow();
  for (int i = 0; i < kHalf; ++i) {
    uint8_t cell[7];
    FormatCell(v, i, cell);
    PutCells((i / 16) * 9 + 5, (i % 16) + 2, cell, 7, normal);
  }
  // The legend, its bracketed letters in the highlight colour.
  const struct {
    const char* text;
    bool bracket;
  } legend[] = {{"[S]", true}, {"wap  ", false}, {"[C]", true}, {"hange  ", false},
                {"[V]", true}, {"iew   ", false}, {"[ESC]", true}, {" to exit ", false}};
  int column = 5;
  for (const auto& part : legend) {
    int n = static_cast<int>(std::strlen(part.text));
    PutCells(column, kLegendRow, reinterpret_cast<const uint8_t*>(part.text), n, part.bracket ? bright : normal);
    column += n;
  }
  char help[81];
  std::snprintf(help, sizeof help, "%s%s", "\xB1 ESC=last menu \xB1 [S]wap high/low table \xB1 [C]hange a value \xB1",
                v.characters ? "numbers    " : "characters ");
  HelpLineShow(help);
}

// A 3-digit number field at the cursor; false on ESC or an empty field.
bool AskNumber(char* field, int* number) {
  static const int32_t kExitScans[] = {28, 1, 224, kListEnd};
  static const int32_t kExitChars[] = {13, 27, kListEnd};
  std::vector<int32_t> ignored;
  for (int c = 1; c <= 254; ++c)
    if (c != 8 && !(c >= '0' && c <= '9')) ignored.push_back(c);
  ignored.push_back(kListEnd);
  int32_t key = LineEdit(field, 3, 3, ignored.data(), kExitScans, kExitChars, static_cast<int>(std::strlen(field)));
  if (key == 27001 || field[0] == '\0') return false;
  *number = std::atoi(field);
  return true;
}

// C: entry number, then its new value.  Numbers above 255 name no entry; of a
// value only the low byte is kept.
void ChangeValue(TranslateView& v) {
  ConGotoXY(1, kLegendRow + 1);
  ConClearToEol();
  ConPrint(" Enter number to change : ");
  HelpLineShow("\xB1 ESC \xB1 Enter number to change                              ");
  char field[4] = "";
  int index = 0;
  if (!AskNumber(field, &index) || index > 255) return;
  ConPrint("   Old value : %3d   New Value : ", v.table[index]);
  HelpLineShow("\xB1 ESC \xB1 Enter new numeric value                             ");
  std::snprintf(field, sizeof field, "%d", v.table[index] % 1000);
  int value = 0;
  if (!AskNumber(field, &value)) return;
  v.table[index] = static_cast<uint16_t>(value & 0xFF);
}

}  // namespace

void TranslateEditor(int which) {
  TranslateView v;
  XlateLoadTable(which, v.table);
  v.colors = MenuColorsFromConfig();
  SavedScreen screen;
  ScreenSave(&screen);
  ConsoleInfo saved;
  ConGetInfo(&saved);
  const char* title = which == kXlateOutput ? "Output Translate Table" : "Input Translate Table";
  WindowOpen(3, 1, 78, 23, v.colors.textFg, v.colors.textBg, v.colors.borderFg, v.colors.borderBg, title, 0);
  CursorHidden();

  for (;;) {
    Draw(v);
    int key = std::toupper(GetKey(0) & 0xFF);
    if (key == 'S') {
      v.high = !v.high;
    } else if (key == 'V') {
      v.characters = !v.characters;
    } else if (key == 'C') {
      CursorTerminal();
      ChangeValue(v);
      CursorHidden();
    } else if (key == 27) {
      break;
    }
  }

  XlateSaveTable(v.table, which);
  WindowClose();
  ScreenRestore(&screen);
  ConWindow(saved.left, saved.top, saved.right, saved.bottom);
  ConSetAttribute(saved.attribute);
  CursorTerminal();
}
