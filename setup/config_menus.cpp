// The configuration screen: the bar of nine titles on the top row, the menu
// each title opens, moving between neighbouring menus with Left and Right,
// and the save/exit menu that writes the record or reads back the one the
// screen opened with.
#include <string>

#include "config/config.h"
#include "keys/macro_screens.h"
#include "platform/key_codes.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "screen/write_cells.h"
#include "setup/config_menus.h"

namespace {

constexpr int kTitleCount = 9;
constexpr int kExitTitle = 8;

const char* const kTitles[kTitleCount + 1] = {"Modem",       "Terminal", "Keys",  "Protocols", "Dialer",
                                               "Scroll-back", "Colors",   "Paths", "Exit",      kMenuEnd};

const char* const kTitleHelp[kTitleCount] = {
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change modem and port",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change terminal",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change macros and translate tables",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change file transfer protocols",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change dialer options",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change scroll-back options",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change color scheme",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change files and paths",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Exit this configuration",
};

const ConfigMenuFrame kSaveExitFrame{57, 2, 81, 5, 21, 1, 59, 79, 2, 5, true, false};

// Set by either save/exit action: the screen is done.
bool gSaveExitChosen = false;

void SaveAction(void*) {
  ConfigSave();
  gSaveExitChosen = true;
}

void ExitWithoutSavingAction(void*) {
  ConfigLoad();
  gSaveExitChosen = true;
}

uint8_t Attribute(int fg, int bg) {
  ConSetColor(fg);
  ConSetBackground(bg);
  return ConGetAttribute();
}

// Row 1 blank in the menu colours, row 2 a line of upper half blocks in the
// border colour over the terminal background.
void DrawBarBackground() {
  const ColorsBlock colors = gConfig.Colors;  // a copy: the record is packed
  uint8_t saved = ConGetAttribute();
  WriteCellsAt(std::string(80, ' '), 1, 1, Attribute(colors.MenuFg, colors.MenuBg));
  WriteCellsAt(std::string(80, '\xDF'), 1, 2, Attribute(colors.MenuBorderFg, colors.TerminalBg));
  ConSetAttribute(saved);
}

// The menu of one title; its MenuRun result.
int32_t RunTitle(int title, bool* redraw) {
  switch (title) {
    case 0: return ModemMenu();
    case 1: return TerminalMenu();
    case 2: return KeysMenu();
    case 3: return ProtocolMenu();
    case 4: return DialerMenu();
    case 5: return ScrollbackMenu();
    case 6: return ColorMenu(redraw);
    case 7: return PathsMenu();
    default: return SaveExitMenu();
  }
}

}  // namespace

int32_t KeysMenu() {
  // The macro menu keeps its own keys: Left and Right do not leave it.
  MacroMenu();
  return -1;
}

ConfigMenuPage SaveExitMenuPage() {
  ConfigMenuPage page;
  const char* save = " Save configuration ";
  page.Add(save, 20, 0, 0, HotPosition(save, 'S'), 'g', SaveAction, nullptr,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Save configuration and exit", "\xB1 Saving...");
  const char* leave = " Exit without saving";
  page.Add(leave, 20, 0, 0, HotPosition(leave, 'E'), 'g', ExitWithoutSavingAction, nullptr,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Leave configuration unchanged and exit");
  return page;
}

int32_t SaveExitMenu() {
  gSaveExitChosen = false;
  ConfigMenuPage page = SaveExitMenuPage();
  int32_t result = ConfigMenuRun(kSaveExitFrame, page);
  return gSaveExitChosen ? 1 : result;
}

void ConfigMenus() {
  // The file holds the record as it is now, so that leaving without saving
  // can read it back.
  ConfigSave();
  gLinesChanged = false;
  SavedScreen saved;
  ScreenSave(&saved);
  ConWindow(1, 1, 80, gConsole.screenRows);

  std::string helpTexts[kTitleCount];
  const char* help[kTitleCount];
  for (int i = 0; i < kTitleCount; ++i) {
    helpTexts[i] = ConfigHelp(kTitleHelp[i]);
    help[i] = helpTexts[i].c_str();
  }

  int selected = 0;
  int32_t pending = 0;
  bool redraw = true;
  bool done = false;
  while (!done) {
    if (redraw) {
      DrawBarBackground();
      redraw = false;
    }
    uint16_t key = BarMenuStep(0, kTitles, help, 1, HelpLineRow(), &selected, MenuColorsFromConfig());
    // A menu left with Left or Right left that key waiting; the step has
    // just moved to the neighbouring title, which opens at once.
    if (pending == kMenuLeftResult || pending == kMenuRightResult) {
      key = kKeyEnter;
      pending = 0;
    }
    if (key == kKeyEscape) {
      pending = SaveExitMenu();
      done = pending == 1;
    } else if (key == kKeyEnter || key == kKeyDown) {
      pending = RunTitle(selected, &redraw);
      done = selected == kExitTitle && pending == 1;
    }
  }
  ScreenRestore(&saved);
}
