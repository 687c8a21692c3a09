// The dialing-code editor: a menu of the ten codes A to J, each a text of up
// to 30 characters; the codes reach the file with the book's next save.
#include <cstring>
#include <string>

#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "platform/key_codes.h"
#include "screen/menu.h"

void DialCodesEditor() {
  constexpr int kCodeLength = kDialCodeSize - 2;  // 30
  static const char* const kHelp =
      "\xB1" "ARROWS=move \xB1 ENTER=Edit dialing code                        \xB1 ESC=save codes \xB1";
  static const char* const kEditHelp =
      "\xB1" "ARROWS=move \xB1 Edit the dialing code \xB1 use a comma for a 1/2 second delay      \xB1";
  const char* help[kDialCodeCount];
  const char* editHelp[kDialCodeCount];
  // The menu edits copies; each is written back whole, zero-filled.
  char codes[kDialCodeCount][kCodeLength + 1] = {};
  MenuItem items[kDialCodeCount + 1];
  for (int i = 0; i < kDialCodeCount; ++i) {
    char letter = static_cast<char>('A' + i);
    std::strncpy(codes[i], BookDialCode(letter).c_str(), kCodeLength);
    char label[4] = {' ', letter, '\0', '\0'};
    MenuItemSet(&items[i], label, 4, kCodeLength, kCodeLength, 2, 's', nullptr, codes[i]);
    help[i] = kHelp;
    editHelp[i] = kEditHelp;
  }
  MenuItemSet(&items[kDialCodeCount], kMenuEnd, 0, 0, 0, 0, ' ', nullptr, nullptr);
  MenuRun(44, 5, 80, 16, HelpLineRow(), items, help, editHelp, kKeyEscape, 0, 0, 35, MenuColorsFromConfig(),
          "Dialing Codes", 0, false);
  for (int i = 0; i < kDialCodeCount; ++i) BookSetDialCode(static_cast<char>('A' + i), codes[i]);
}
