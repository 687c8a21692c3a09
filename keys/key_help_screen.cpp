// The key help screen: the commands with the keys that run them, a command
// chosen with the arrows and Enter, rebinding (N) and key-set switching (K).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "keys/key_sets.h"
#include "keys/macro_file.h"
#include "keys/macro_screens.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

namespace {

constexpr const char* kCommands[] = {
    "DIALER",     "CLRSCR",       "SCROLL-BACK", "CAPTURE",     "DUMP SCREEN", "SEND ANSI",  "HANG-UP",
    "EXIT",       "CONFIG",       "PORTCONFIG",  "MACROCONFIG", "XLATETABLES", "KEYCONFIG",  "CONFIGEMU",
    "RUN SCRIPT", "LEARN SCRIPT", "SEND FILES",  "RECEIVE FILES", "DOS",       "CHANGE DRIVE", "CHANGE DIR",
    "NOTHING",    "DOS:DIR /P",   "VIEW FILE",   "LOG",         "PRINTER",     "ECHO",       "SCROLL-BAK",
    "XFLOW",      "DOORWAY",      "STATUS",      "LINEFEEDS",   "LINES",       "BSISDEL",
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];
static_assert(kCommandCount == 34);
// Two columns of seventeen, read down the first column, then the second.
constexpr int kRowsPerColumn = 17;
constexpr int kColumns = (kCommandCount + kRowsPerColumn - 1) / kRowsPerColumn;
constexpr int kColumnWidth = 38;


uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 0x0F)); }

std::string ShownKey(int index) {
  std::string key = MacroKeyForCommand(kCommands[index]);
  return key == "<Undefined!>" ? "Undefined" : key;
}

// One command and its key at its place inside the framed window.
void DrawEntry(int index, bool selected, const MenuColors& colors) {
  char line[kColumnWidth + 1];
  std::snprintf(line, sizeof line, " %-14s    %-11.11s ", kCommands[index], ShownKey(index).c_str());
  ConsoleInfo info;
  ConGetInfo(&info);
  int column = info.left + 1 + (index / kRowsPerColumn) * kColumnWidth;
  int row = info.top + 1 + index % kRowsPerColumn;
  uint8_t attr = selected ? Attr(colors.highlightFg, colors.highlightBg) : Attr(colors.textFg, colors.textBg);
  uint8_t cells[2 * kColumnWidth];
  size_t n = std::strlen(line);
  for (int c = 0; c < kColumnWidth; ++c) {
    cells[2 * c] = c < static_cast<int>(n) ? static_cast<uint8_t>(line[c]) : ' ';
    cells[2 * c + 1] = attr;
  }
  ConWriteRect(column, row, column + kColumnWidth - 1, row, cells);
}

void DrawAll(int selected, const MenuColors& colors) {
  for (int i = 0; i < kCommandCount; ++i) DrawEntry(i, i == selected, colors);
  HelpLineShow("\xB1 Commands \xB1 <N>ewkey \xB1 <K>eyset \xB1 <Arrows> move \xB1 <ENTER> select \xB1 <ESC> exit \xB1");
}

// N: the command's macro moves to the next key pressed, when that key has a
// record with no macro of its own.
void Rebind(int index) {
  HelpLineShow("\xB1 Press new key combination for this function                     \xB1 <ESC> exit \xB1");
  uint16_t key = GetKey(0);
  MacroRecord* from = MacroFindByName(MacroKeyForCommand(kCommands[index]).c_str());
  MacroRecord* to = MacroFindByCode(key);
  if (!from || !to || to->Text[0] != '\0') return;
  MacroSetText(to, from->Text);
  MacroSetText(from, "");
  // The help file now names the new key, and the screen shows it from there.
  MacroWriteHelpFile();
}

// K: every macro becomes the chosen key set's binding.
bool SwitchKeySet() {
  HelpLineShow("\xB1 Select keyset : [K]estrune [P]rocomm [Q]modem [T]elix [B]oyan   \xB1 <ESC> exit \xB1");
  int ch = std::toupper(GetKey(0) & 0xFF);
  const char* letters = "KPQTB";
  const char* at = ch ? std::strchr(letters, ch) : nullptr;
  if (!at) return false;
  MacroApplyKeySet(static_cast<int>(at - letters));
  MacroWriteHelpFile();
  return true;
}

}  // namespace

std::string KeyHelpScreen() {
  SavedScreen screen;
  ScreenSave(&screen);
  MenuColors colors = MenuColorsFromConfig();
  ConsoleInfo saved;
  ConGetInfo(&saved);
  int bottom = kRowsPerColumn + 3;
  WindowOpen(1, 1, 80, bottom, colors.textFg, colors.textBg, colors.borderFg, colors.borderBg, "Key Help", 0);
  CursorHidden();

  std::string chosen;
  int selected = 0;
  DrawAll(selected, colors);
  for (bool done = false; !done;) {
    uint16_t key = GetKey(0);
    int row = selected % kRowsPerColumn, column = selected / kRowsPerColumn;
    switch (key) {
      case kKeyUp:
        row = row > 0 ? row - 1 : kRowsPerColumn - 1;
        break;
      case kKeyDown:
        row = row < kRowsPerColumn - 1 ? row + 1 : 0;
        break;
      case kKeyLeft:
        column = column > 0 ? column - 1 : kColumns - 1;
        break;
      case kKeyRight:
        column = column < kColumns - 1 ? column + 1 : 0;
        break;
      case kKeyEnter:
      case kKeyPadEnter:
        chosen = kCommands[selected];
        done = true;
        continue;
      default:
        switch (std::toupper(key & 0xFF)) {
          case 'N':
            Rebind(selected);
            DrawAll(selected, colors);
            continue;
          case 'K':
            SwitchKeySet();
            DrawAll(selected, colors);
            continue;
          default:
            done = true;  // ESC and every other key leave without a command
            continue;
        }
    }
    int next = column * kRowsPerColumn + row;
    if (next >= kCommandCount) next = kCommandCount - 1;
    DrawEntry(selected, false, colors);
    selected = next;
    DrawEntry(selected, true, colors);
  }

  WindowClose();
  ScreenRestore(&screen);
  ConWindow(saved.left, saved.top, saved.right, saved.bottom);
  ConSetAttribute(saved.attribute);
  CursorTerminal();
  return chosen;
}
