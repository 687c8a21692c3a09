// The VT-102 setup: the settings menu, the tab setup screen and the menu of
// attribute colours.  Changes act at once; VT102.EMU is written when the
// emulation ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "emulation/vt102.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

namespace {

// Every row and action below writes straight into the global settings through this alias, so a
// change acts at once without a separate apply step.
Vt102Settings& cfg = gVt102Settings;

constexpr int kValueColumn = 21;
constexpr int kTextValueWidth = 12;

// A help line padded with spaces to the width of the screen.
std::string Padded(std::string text) {
  // Pads a shorter text with spaces and cuts a longer one, so each help line is exactly 80
  // characters wide.
  text.resize(80, ' ');
  return text;
}

// An empty text, as on the blank spacer rows, gives only the two key hints without a trailing
// separator.
std::string MenuHelp(const char* text) {
  if (!*text) return Padded("\xB1 ESC=Exit \xB1 ARROWS=Move");
  return Padded(std::string("\xB1 ESC=Exit \xB1 ARROWS=Move \xB1 ") + text);
}

// Makes two ScreenDim calls, one in the text colour and one in the secondary colour, both on the
// text background.
void DimBehind(const MenuColors& c) {
  ScreenDim(c.textFg, c.textBg);
  ScreenDim(c.secondaryFg, c.textBg);
}

// The value texts of the 'f' items; each action rewrites its own text.
void ShowKeypad(char* text) { std::strcpy(text, cfg.keypadApplication ? "Application" : "Numeric"); }
void ShowCursorKeys(char* text) { std::strcpy(text, cfg.cursorKeysApplication ? "Application" : "Normal"); }
// A value outside 0..4, for example 7 read from VT102.EMU, is shown as "Off" rather than indexing
// past kNames.
void ShowPfKeys(char* text) {
  static constexpr const char* kNames[5] = {"Off", "FKey", "Shift-FKey", "Ctrl-FKey", "Alt-FKey"};
  std::strcpy(text, kNames[cfg.pfKeys >= 0 && cfg.pfKeys <= 4 ? cfg.pfKeys : 0]);
}

// Each action receives its row's value pointer, which is that row's text buffer. The action flips
// the setting and rewrites the buffer, so the menu shows the new state.
void ToggleKeypad(void* text) {
  cfg.keypadApplication = !cfg.keypadApplication;
  ShowKeypad(static_cast<char*>(text));
}
void ToggleCursorKeys(void* text) {
  cfg.cursorKeysApplication = !cfg.cursorKeysApplication;
  ShowCursorKeys(static_cast<char*>(text));
}
// Steps through 0,1,2,3,4 and back to 0. An out-of-range value such as -2 or 7 goes to 0, which
// matches "Off" in ShowPfKeys.
void AdvancePfKeys(void* text) {
  cfg.pfKeys = static_cast<int16_t>(cfg.pfKeys >= 4 || cfg.pfKeys < 0 ? 0 : cfg.pfKeys + 1);
  ShowPfKeys(static_cast<char*>(text));
}
// Scroll end of line is a plain toggle in the menu; the screen follows when
// the menu ends.
void OpenTabSetup(void*) { Vt102TabSetup(); }
void OpenColorMenu(void*) { Vt102ColorMenu(); }

// ---- Tab setup screen -----------------------------------------------------

constexpr int kTabTop = 18, kTabBottom = 21;

// Draws a 'T' for each set stop across all 80 columns of row 2, then goes back to the text colour
// for whatever is printed next.
void DrawTabStops(const MenuColors& c) {
  ConGotoXY(1, 2);
  ConSetColor(c.secondaryFg);
  for (int i = 0; i < kVt102Columns; ++i) ConPutChar(cfg.tabStops[i] ? 'T' : ' ');
  ConSetColor(c.textFg);
}

// Points at one attribute's foreground and background fields in the settings, so that a picked
// colour lands directly in them.
struct ColorPair {
  int16_t* fg;
  int16_t* bg;
};

// ColorPicker works on ints, so the values are copied out and then narrowed back to int16_t
// afterwards.
void PickColors(void* value) {
  ColorPair* pair = static_cast<ColorPair*>(value);
  MenuColors c = MenuColorsFromConfig();
  int fg = *pair->fg, bg = *pair->bg;
  ColorPicker(&fg, &bg, 34, 13, c.textFg, c.textBg, c.borderFg, c.borderBg, "Set Color");
  *pair->fg = static_cast<int16_t>(fg);
  *pair->bg = static_cast<int16_t>(bg);
}

}  // namespace

void Vt102Setup() {
  MenuColors colors = MenuColorsFromConfig();
  SavedScreen saved;
  ScreenSave(&saved);
  DimBehind(colors);
  MenuEdgeTop(35, 70, 5);
  MenuEdgeBottom(35, 70, 19);

  // These buffers are filled before the rows are built, so the menu opens showing the current
  // values. They must stay alive until MenuRun returns, because the actions write into them.
  char keypad[16], cursorKeys[16], pfKeys[16];
  ShowKeypad(keypad);
  ShowCursorKeys(cursorKeys);
  ShowPfKeys(pfKeys);

  struct Row {
    const char* label;
    char kind;
    int width, editLength;
    void (*action)(void*);
    void* value;
    const char* help;
  };
  // Rows of kind 'n' are empty spacers. Their only difference from the others is that they are
  // passed 0 instead of 2 in MenuItemSet.
  const Row rows[] = {
      {" Backspace=DEL", 'y', 3, 0, nullptr, &cfg.bsIsDel, "ENTER=Toggle Backspace=DEL (overrides Defaults)"},
      {" Destructive BS", 'y', 3, 0, nullptr, &cfg.destructiveBs,
       "ENTER=Toggle whether backspace overwrites characters"},
      {" Keypad", 'f', kTextValueWidth, 0, ToggleKeypad, keypad,
       "ENTER=Toggle whether or not to transmit keypad codes"},
      {" Cursor keys", 'f', kTextValueWidth, 0, ToggleCursorKeys, cursorKeys,
       "ENTER=Toggle cursor keys normal / VT100 application"},
      {" PFkeys", 'f', kTextValueWidth, 0, AdvancePfKeys, pfKeys, "ENTER=Toggle PFkey emulation"},
      {"", 'n', 0, 0, nullptr, nullptr, ""},
      {" Scroll end of line", 'y', 3, 0, nullptr, &cfg.scrollEndOfLine,
       "ENTER=Toggle whether or not to scroll at end of line"},
      {" Command Pacing    ", 'd', 3, 3, nullptr, &cfg.commandPacing,
       "ENTER=Change the pacing between characters in VT100"},
      {" Tab setup...", 'f', 0, 0, OpenTabSetup, nullptr, "ENTER=Tabs setup menu"},
      {" Attr colors...", 'f', 0, 0, OpenColorMenu, nullptr, "ENTER=VT100 color setup menu"},
      {"", 'n', 0, 0, nullptr, nullptr, ""},
      {" Answerback Message", 's', kTextValueWidth, kAnswerbackSize - 1, nullptr, cfg.answerback,
       "ENTER=Modify the answerback message"},
      {" Answerback", 'y', 3, 0, nullptr, &cfg.answerbackOn, "ENTER=Toggle whether we answer inquiries"},
  };
  constexpr int kRows = sizeof rows / sizeof rows[0];
  // These are indexes into rows (7 is Command Pacing, 11 is Answerback Message) and must be moved
  // if rows are inserted above them.
  constexpr int kPacingRow = 7, kAnswerbackRow = 11;

  // One extra item holds the kMenuEnd terminator.
  MenuItem items[kRows + 1];
  std::string help[kRows], editHelp[kRows];
  const char* helpLines[kRows];
  const char* editHelpLines[kRows];
  for (int i = 0; i < kRows; ++i) {
    const Row& r = rows[i];
    MenuItemSet(&items[i], r.label, kValueColumn, r.width, r.editLength, r.kind == 'n' ? 0 : 2, r.kind, r.action,
                r.value);
    help[i] = MenuHelp(r.help);
    editHelp[i] = help[i];
  }
  MenuItemSet(&items[kRows], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  // Only the two rows whose values are typed in get their own edit-mode help. Every other row
  // reuses its normal help line.
  editHelp[kPacingRow] =
      Padded("\xB1 ENTER    \xB1 ARROWS=Move \xB1 Edit the pacing, in miliseconds, between characters");
  editHelp[kAnswerbackRow] = Padded("\xB1 ENTER    \xB1 ARROWS=Move \xB1 Edit the answerback message");
  // The c_str pointers are taken only after every string has been assigned, since a later
  // assignment could move a string's storage.
  for (int i = 0; i < kRows; ++i) {
    helpLines[i] = help[i].c_str();
    editHelpLines[i] = editHelp[i].c_str();
  }

  // The value is recorded before the menu runs, so the emulation is told about a wrap change only
  // when this menu actually altered it.
  const int16_t wrapBefore = cfg.scrollEndOfLine;
  MenuRun(33, 5, 68, 19, HelpLineRow(), items, helpLines, editHelpLines, kKeyEscape, 0, 0, 36, colors, nullptr, 0,
          false);
  // The session keeps a wrap the far side chose unless the user changed it here.
  if (cfg.scrollEndOfLine != wrapBefore) Vt102WrapSettingChanged();
  ScreenRestore(&saved);
}

void Vt102TabSetup() {
  MenuColors colors = MenuColorsFromConfig();
  SavedScreen saved;
  ScreenSave(&saved);
  ConsoleInfo before;
  ConGetInfo(&before);
  // The help line is drawn only when a status line is configured on a row above 0.
  if (gConfig.Display.StatusLine && gConfig.Display.StatusLineRow > 0) {
    const std::string line =
        Padded("\xB1 ESC=Save \xB1 Left-Arrow \xB1 Right-Arrow \xB1 ENTER=Toggle tab position");
    const char* lines[] = {line.c_str()};
    HelpLine(lines, gConfig.Display.StatusLineRow, 0, colors.helpFg, colors.helpBg);
  }
  MenuEdgeTop(1, 80, kTabTop - 1);
  MenuEdgeBottom(1, 80, kTabBottom + 1);
  // Inside this window, row 1 holds the digit ruler, row 2 the tab stops and row 4 the key hints.
  ConWindow(1, kTabTop, 80, kTabBottom);
  ConSetColor(colors.textFg);
  ConSetBackground(colors.textBg);
  ConClearWindow();
  ConGotoXY(1, 1);
  // Eight blocks of ten make an 80-column ruler, so column n shows the digit n mod 10 (column 23
  // shows 3).
  for (int i = 0; i < 8; ++i) ConPrint("1234567890");
  ConGotoXY(1, 4);
  ConPrint("          ALT-S   Standard tabs                    ALT-C   Clear tabs");
  CursorTerminal();

  // column is 1-based and maps to tabStops[column - 1]. The arrow keys wrap around, so Left from 1
  // goes to 80 and Right from 80 goes to 1.
  int column = 1;
  for (;;) {
    DrawTabStops(colors);
    ConGotoXY(column, 2);
    uint16_t key = GetKey(0);
    if (key == kKeyEscape) break;
    if (key == kKeyLeft) column = column == 1 ? kVt102Columns : column - 1;
    if (key == kKeyRight) column = column == kVt102Columns ? 1 : column + 1;
    if (key == kKeyEnter || key == kKeyPadEnter) cfg.tabStops[column - 1] = !cfg.tabStops[column - 1];
    // Restores the stops at columns 9, 17, ..., 73 plus the last column, 80.
    if (key == kKeyAltS) Vt102StandardTabs(&cfg, true);
    if (key == kKeyAltC) std::memset(cfg.tabStops, 0, sizeof cfg.tabStops);
  }
  // The previous window is restored before the saved screen, so the restore is not clipped to the
  // tab window.
  ConWindow(before.left, before.top, before.right, before.bottom);
  ScreenRestore(&saved);
}

void Vt102ColorMenu() {
  MenuColors colors = MenuColorsFromConfig();
  SavedScreen saved;
  ScreenSave(&saved);
  DimBehind(colors);
  MenuEdgeTop(40, 64, 12);
  MenuEdgeBottom(40, 64, 17);

  // This array lives on the stack for the whole of MenuRun, because each item holds a pointer to
  // one of its entries.
  ColorPair pairs[4] = {{&cfg.normalFg, &cfg.normalBg},
                        {&cfg.boldFg, &cfg.boldBg},
                        {&cfg.reverseFg, &cfg.reverseBg},
                        {&cfg.underlineFg, &cfg.underlineBg}};
  const char* labels[4] = {" Normal", " Bold", " Reverse video", " Underline"};
  const char* names[4] = {"normal", "bold", "reverse video", "underline"};
  MenuItem items[5];
  std::string help[4];
  const char* helpLines[4];
  for (int i = 0; i < 4; ++i) {
    MenuItemSet(&items[i], labels[i], 0, 0, 0, 2, 'f', PickColors, &pairs[i]);
    help[i] = Padded(std::string("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change ") + names[i] + " text color");
    helpLines[i] = help[i].c_str();
  }
  MenuItemSet(&items[4], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  // The same help lines serve as both normal and edit help, since no row here is edited in place.
  MenuRun(39, 12, 67, 17, HelpLineRow(), items, helpLines, helpLines, kKeyEscape, 0, 0, 25, colors, nullptr, 0,
          false);
  ScreenRestore(&saved);
}
