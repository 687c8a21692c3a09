// The standard one-line input box: a framed window with a title and a
// shaded field of 65 cells, edited with the line editor; a text of up to 80
// characters scrolls in the field.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dir_walk.h"
#include "screen/navigator.h"

#include "config/config.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/windows.h"

namespace {

constexpr int kPromptField = 65;  // cells of the field; a longer text scrolls in it
constexpr int kPromptText = 80;   // characters the text holds (the caller's 81 bytes)

}  // namespace

int Prompt(char* text, const char* title, int row) {
  char kept[kPromptText + 1];
  std::strncpy(kept, text, kPromptText);
  kept[kPromptText] = '\0';

  ConsoleInfo found;
  ConGetInfo(&found);
  const ColorsBlock c = gConfig.Colors;  // a copy: the record is packed
  bool opened = WindowOpen(5, row, 75, row + 4, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, title, 1) == 0;

  static const int32_t kExitScans[] = {28, 49, 61, 224, 1, kListEnd};
  static const int32_t kExitChars[] = {13, 27, 0, kListEnd};
  int result;
  for (;;) {
    ConGotoXY(1, 1);
    ConWrite("\n\r >", 4);
    char field[kPromptField];
    std::memset(field, 0xB1, sizeof field);
    ConWrite(field, kPromptField);
    ConGotoXY(3, 2);
    int32_t key =
        LineEdit(text, kPromptText, kPromptField, nullptr, kExitScans, kExitChars, static_cast<int>(std::strlen(text)));
    if (key == 27001) {  // Escape: the text as it was
      std::strcpy(text, kept);
      result = -1;
      break;
    }
    if (key == 13028 || key == 13224) {  // Enter, keypad Enter
      result = 0;
      break;
    }
    if (key == 49 || key == 61) {  // Alt-N, F3: pick the file with the navigator
      std::string dir = DirCurrent();
      std::string chosen;
      if (Navigate(dir, 1, chosen, MenuColorsFromConfig()) == 0) {
        // The navigator gives "path" followed by a blank: keep the bare path.
        size_t open = chosen.find('"'), close = chosen.rfind('"');
        if (open != std::string::npos && close != std::string::npos && close > open) {
          std::string path = chosen.substr(open + 1, close - open - 1);
          std::snprintf(text, kPromptText + 1, "%s", path.c_str());
        }
      }
    }
  }

  if (opened) {
    WindowClose();
  } else {  // edited in place without a box: put the console back as found
    ConWindow(found.left, found.top, found.right, found.bottom);
    ConSetAttribute(found.attribute);
    ConGotoXY(found.cursorColumn, found.cursorRow);
  }
  CursorTerminal();
  return result;
}
