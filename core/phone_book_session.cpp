// The phone book in the running program.
#include "core/phone_book_session.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/programs.h"
#include "core/receive_filter.h"
#include "core/session.h"
#include "core/terminal.h"
#include "dialer/dialer.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "platform/host.h"

void SessionOpenPhoneBook() {
  if (BookOpen() >= 0) return;
  HostStop();
  std::fputs("\n\rNo phone book could be opened.\n\r", stdout);
  std::fflush(stdout);
  _exit(255);
}

void SessionReleasePhoneBook() {
  if (gPhoneBook.exists) BookRelease();
}

void SessionRunDialer() {
  PhoneBookScreen(nullptr);
  gTerminal.connectScript = DialerTakeConnectScript();
  if (!gTerminal.connectScript.empty()) RunScript(gTerminal.connectScript);
  gTerminal.connectScript.clear();
}

void SessionInstallPhoneBookHooks() {
  PhoneBookSetEditorLauncher([](const std::string& name) { EditFile(name); });
  // The detector runs on the display thread; the book belongs to the command
  // thread, so the lookup and the question both happen there.
  NumberDetectSetOffer(
      [](const char* name, const char* number) {
        SessionPost([name = std::string(name), number = std::string(number)] {
          if (!gPhoneBook.exists || BookFindNumber(number.c_str())) return;
          TerminalPause();
          OfferNumber(name.c_str(), number.c_str());
          TerminalResume();
        });
      },
      nullptr);
}
