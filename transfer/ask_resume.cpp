// The resume question of a download: a pop-up that waits for Y or N.
#include <cctype>
#include <string>

#include "screen/windows.h"
#include "transfer/zmodem.h"

bool AskResume(const std::string& name) {
  std::string question = "Resume " + name.substr(0, 30) + "? (Y/N)";
  PopupOpen("Partial file exists", 1, 44);
  ConPrint("%s", question.c_str());
  bool yes = false;
  for (;;) {
    int key = std::toupper(GetKey(0) & 0xFF);
    if (key == 'Y' || key == 'N') {
      yes = key == 'Y';
      break;
    }
  }
  PopupClose();
  return yes;
}
