// The offer of an entry that a remote copy announced: a question across the
// top of the screen, and on yes the new entry in the editor.
#include <cctype>

#include "config/config.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "screen/console.h"
#include "screen/windows.h"

void OfferNumber(const char* name, const char* number) {
  SavedScreen saved;
  ScreenSave(&saved);
  if (!gPhoneBook.exists && BookOpen() < 0) {
    ScreenRestore(&saved);
    return;
  }
  const ColorsBlock c = gConfig.Colors;  // a copy: the record is packed
  bool opened =
      WindowOpen(1, 1, 80, 4, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, "Number detected", 0) == 0;
  ConPrint(" Do you want to automatically add, %s at %s,\n\r", name, number);
  ConPrint(" to the phone book? ");
  int answer;
  do {
    answer = std::toupper(GetKey(0) & 0xFF);
  } while (answer != 'Y' && answer != 'N');
  if (answer == 'Y') {
    int slot = BookAddEntry(name, number);
    if (slot >= 0) EntryEditor(slot);
  }
  if (opened) WindowClose();
  ScreenRestore(&saved);
}
