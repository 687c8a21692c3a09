// The resume question of a download: whether a partial file is continued.
#include <cctype>
#include <cstdio>
#include <string>

#include "config/config.h"
#include "platform/clock.h"
#include "screen/console.h"
#include "screen/windows.h"
#include "transfer/front_end.h"

bool AskResume(const std::string& name) {
  const ColorsBlock& c = gConfig.Colors;
  if (gConfig.Options.Music) {
    // Three short tones; the terminal rings its bell once for the group.
    Beep(1000);
    SleepMs(11);
  }
  char text[80];
  std::snprintf(text, sizeof text, "  Resume file %.25s? [Y/n]", name.c_str());
  char line[80];
  std::snprintf(line, sizeof line, "%-65.65s", text);
  WindowOpen(5, 6, 5 + 67, 8, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, "", 1);
  ConPrint("%s", line);
  bool yes = true;
  for (;;) {
    uint16_t key = GetKey(0);
    int ch = std::toupper(key & 0xFF);
    if (ch == 'Y' || ch == '\r') break;
    if (ch == 'N') {
      yes = false;
      break;
    }
  }
  WindowClose();
  // Only an explicit no declines.
  return yes;
}
