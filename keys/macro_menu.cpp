// The key-set choice for a new macro file and the macro configuration menu.
#include <cstring>

#include "config/config.h"
#include "keys/key_sets.h"
#include "keys/macro_file.h"
#include "keys/macro_screens.h"
#include "keys/translate_tables.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "platform/key_codes.h"

namespace {

// The three wrappers fit the editors to the menu's callback form; the pointer argument is not
// used.
void EditMacros(void*) { MacroEditor(); }
void EditInputTable(void*) { TranslateEditor(kXlateInput); }
void EditOutputTable(void*) { TranslateEditor(kXlateOutput); }

}  // namespace

// MacroLoadWith calls KeySetChoiceMenu only when it has to make a new macro file, so an existing
// file is loaded without asking.
void MacroLoad() { MacroLoadWith(KeySetChoiceMenu); }

int KeySetChoiceMenu() {
  // One help line per key set, in the same order as the items built from
  // KeySetName(0..kKeySetCount-1).
  static const char* const kHelp[kKeySetCount] = {
      "ARROWS=move \xB1 ENTER=Use Kestrune Communications key set                        ",
      "ARROWS=move \xB1 ENTER=Use Procomm+ key set                                       ",
      "ARROWS=move \xB1 ENTER=Use Qmodem key set                                         ",
      "ARROWS=move \xB1 ENTER=Use Telix key set                                          ",
      "ARROWS=move \xB1 ENTER=Use Boyan key set                                          ",
  };
  ConPrint("\n\r\n\r  Choose the key set you wish to emulate:\n\r");
  MenuItem items[kKeySetCount + 1];
  for (int i = 0; i < kKeySetCount; ++i) MenuItemSet(&items[i], KeySetName(i), 0, 0, 0, 0, 'r', nullptr, nullptr);
  // The kMenuEnd entry closes the list, which is why items holds one entry more than there are key
  // sets.
  MenuItemSet(&items[kKeySetCount], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);

  // The menu opens below the question, moved up when the screen is short.
  ConsoleInfo info;
  ConGetInfo(&info);
  // The cursor row inside the window is turned into a screen row. For example, with top 1, cursor
  // row 5 and five sets, the menu spans rows 5 to 11; with a last usable row of 9 it is moved up
  // by 2 to span rows 3 to 9.
  int top = info.top + info.cursorRow - 1;
  int bottom = top + kKeySetCount + 1;
  int lastRow = HelpLineRow() - 1;
  if (bottom > lastRow) {
    top -= bottom - lastRow;
    bottom = lastRow;
  }
  int32_t chosen;
  // No key but Enter leaves: 0 is never a key code.
  do {
    // The menu is opened again whenever the result is not an item index, so the function only ever
    // returns 0 to kKeySetCount-1.
    chosen = MenuRun(3, top, 20, bottom, HelpLineRow(), items, kHelp, nullptr, 0, 0, 0, 16, MenuColorsFromConfig(),
                     nullptr, 0, false);
  } while (chosen < 0 || chosen >= kKeySetCount);
  return chosen;
}

void MacroMenu() {
  // Help lines line up with the five items; the third belongs to the blank separator item.
  static const char* const kHelp[] = {
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit macros                              ",
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit inter-character pacing for macros   ",
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1                                                ",
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit input translate table               ",
      "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit output translate table              ",
  };
  // These help lines are shown while a field is being edited: only the pacing line differs, and
  // the others reuse kHelp.
  static const char* const kEditHelp[] = {
      kHelp[0],
      "\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit inter-character pacing for macros, in millisec.",
      kHelp[2],
      kHelp[3],
      kHelp[4],
  };
  // The menu edits a copy: the configuration record is packed.
  int16_t pacing = gConfig.Options.MacroPacing;
  MenuItem items[6];
  MenuItemSet(&items[0], " edit Macros...", 0, 0, 0, 7, 'f', EditMacros, nullptr);
  // The pacing item edits the local copy through its pointer.
  MenuItemSet(&items[1], " macro char Pacing", 26, 3, 3, 13, 'd', nullptr, &pacing);
  MenuItemSet(&items[2], "", 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuItemSet(&items[3], " Input translate table...", 0, 0, 0, 2, 'f', EditInputTable, nullptr);
  MenuItemSet(&items[4], " Output translate table...", 0, 0, 0, 2, 'f', EditOutputTable, nullptr);
  MenuItemSet(&items[5], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuRun(24, 8, 56, 14, HelpLineRow(), items, kHelp, kEditHelp, kKeyEscape, 0, 0, 31, MenuColorsFromConfig(), "Macros", 0,
          false);
  // The copy is written back however the menu was left, ESC included.
  gConfig.Options.MacroPacing = pacing;
  // The translate editors only write the file, so the live tables are reloaded here to take up
  // their changes.
  XlateLoadBoth();
}
