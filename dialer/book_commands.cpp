// The phone book screen's commands that ask or tell something in a box or a
// menu: erasing marked entries, inserting a blank one, sorting, announcing an
// entry to the remote side, and the script and comment files of an entry.
#include <cctype>
#include <cstdio>
#include <string>

#include "config/config.h"
#include "dialer/book_screen_parts.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "platform/key_codes.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/windows.h"

namespace {

char ParityLetter(int parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

int OpenBox(int left, int top, int right, int bottom, const char* title) {
  const ColorsBlock c = gConfig.Colors;  // a copy: the record is packed
  return WindowOpen(left, top, right, bottom, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, title, 1);
}

// One erase question with the slot highlighted in the list; only Y and N answer.
bool AskErase(int slot, bool removing) {
  gPhoneBook.current = slot;
  PhoneListDraw(true);
  BookHelp("\xB1 WARNING: about to erase entry! Do you really want to do this? Press Y or N  \xB1");
  if (OpenBox(51, 10, 78, 12, "Erase") != 0) return false;
  ConPrint(removing ? " Remove blank entry #%d? " : " Erase entry #%d? ", slot + 1);
  int answer;
  do {
    answer = std::toupper(GetKey(0) & 0xFF);
  } while (answer != 'Y' && answer != 'N');
  WindowClose();
  return answer == 'Y';
}

// V and C: the named file in the editor, or a name asked for first.
void OpenEntryFile(int slot, char* field, size_t size, const char* title) {
  std::string name = EntryText(field, size);
  if (name.empty()) {
    char text[81] = {};
    if (Prompt(text, title, 10) != 0) return;
    EntrySetText(field, size, text);
    gPhoneBook.entries[slot].changed = 1;
    name = EntryText(field, size);
    if (name.empty()) return;
  }
  if (gPhoneScreen.edit) gPhoneScreen.edit(name);
}

}  // namespace

void BookEraseCommand(int slot) {
  // With nothing marked the current entry is the one to erase.
  bool temporary = BookCountMarks() == 0;
  if (temporary) gPhoneBook.marks[slot] = BookNewMark(slot);
  BookEraseMarked(slot, AskErase);
  if (temporary) BookUnmarkAll();
  gPhoneBook.current = slot;
}

void BookInsertCommand(int slot) {
  if (BookInsertBlank(slot)) return;
  if (OpenBox(5, 9, 75, 15, "Cannot insert") != 0) return;
  ConPrint("\n\r     The last entry will be pushed off of the dialing directory!\n\r");
  ConPrint("                    Cannot insert a blank entry\n\r\n\r");
  ConPrint("                          Press any key...");
  GetKey(0);
  WindowClose();
}

void BookSortCommand() {
  static const char* const kHelp[] = {
      "\xB1" "ARROWS=move \xB1 ENTER=Sort by system name --  sort A through Z \xB1 ESC=don't sort \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Sort by system name --  sort Z through A \xB1 ESC=don't sort \xB1",
      "\xB1" "ARROWS=move \xB1 ENTER=Sort by total calls--highest to lowest   \xB1 ESC=don't sort \xB1",
  };
  MenuItem items[4];
  MenuItemSet(&items[0], " Sort by name A-Z", 0, 0, 0, 0, 'r', nullptr, nullptr);
  MenuItemSet(&items[1], " Sort by name Z-A", 0, 0, 0, 0, 'r', nullptr, nullptr);
  MenuItemSet(&items[2], " Sort by Total calls", 0, 0, 0, 0, 'r', nullptr, nullptr);
  MenuItemSet(&items[3], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  int32_t order = MenuRun(52, 8, 76, 12, HelpLineRow(), items, kHelp, nullptr, kKeyEscape, 0, 0, 23,
                          MenuColorsFromConfig(), "Sort Entries", 1, false);
  if (order < kSortNameAZ || order > kSortCalls) return;
  BookHelp("\xB1 Sorting dialing directory... please wait                                    \xB1");
  BookSort(order);
}

void BookAnnounceEntry(int slot) {
  const PhoneEntry& e = gPhoneBook.entries[slot];
  int pacing = gConfig.Options.DialPacing;
  PortSendString(" \r", pacing);
  char text[160];
  std::snprintf(text, sizeof text, ":::>%s <#>%s\n  (%ld-%c-%hd-%hd)", ENTRY_TEXT(e.name).c_str(),
                ENTRY_TEXT(e.number).c_str(), static_cast<long>(e.speed), ParityLetter(e.parity),
                static_cast<short>(e.data_bits), static_cast<short>(e.stop_bits));
  PortSendString(text, pacing);
}

void BookViewScriptCommand(int slot) {
  PhoneEntry& e = gPhoneBook.entries[slot];
  OpenEntryFile(slot, e.script, sizeof e.script, "You must specify a script file");
}

void BookCommentFileCommand(int slot) {
  PhoneEntry& e = gPhoneBook.entries[slot];
  OpenEntryFile(slot, e.info_file, sizeof e.info_file, "You must specify a comment file");
}
