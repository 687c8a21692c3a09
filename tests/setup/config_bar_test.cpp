// The configuration screen's bar driven with keys: its drawing, Escape and
// the save/exit menu, leaving without saving, and Left and Right moving
// between the open menus.  Each test works in a temporary directory, where
// the screen writes KR.CFG when it opens.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "screen/widget_fixture.h"
#include "setup/config_menus.h"
#include "support/temp_dir.h"

namespace {

using namespace keys;

class ConfigBar : public WidgetTest {
 protected:
  // Runs the screen on the queued keys.  A screen still open after ten
  // seconds has not acted on them as it should: the test fails, and keys
  // that leave it from the bar or a menu below it are fed until it closes.
  static void RunScreen() {
    std::atomic<bool> closed{false};
    std::thread watchdog([&closed] {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (closed) return;
      ADD_FAILURE() << "the configuration screen did not close on its keys";
      while (!closed) {
        for (uint16_t k : {Esc, End, Enter, End, Enter}) KeyboardPush(k);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    ConfigMenus();
    closed = true;
    watchdog.join();
  }
  static std::string RecordBytes() { return std::string(reinterpret_cast<const char*>(&gConfig), sizeof gConfig); }
  std::string FileBytes() const { return ReadFileBytes(dir_.File("KR.CFG")); }
  static uint16_t Waiting() {
    uint16_t key = 0;
    return KeyboardPeek(&key) ? key : 0;
  }
  // What the status row offered, screen after screen: the text after
  // "ENTER=" (the bar's and the menus' help lines all have one), repeats
  // merged.
  static std::vector<std::string> Offers() {
    std::vector<std::string> offers;
    for (const auto& screen : gSeenScreens) {
      const std::string& row = screen[24];
      size_t at = row.find("ENTER=");
      if (at == std::string::npos) continue;
      std::string offer = row.substr(at + 6, row.find_last_not_of(" \xB1") - at - 5);
      if (offers.empty() || offers.back() != offer) offers.push_back(offer);
    }
    return offers;
  }
  // The first screen whose row (0-based) holds the text; empty when none.
  static std::vector<std::string> FirstWithOnRow(const std::string& text, int row) {
    for (const auto& screen : gSeenScreens)
      if (screen[row].find(text) != std::string::npos) return screen;
    return {};
  }
  // How often the save/exit menu opened.
  static int SaveExitOpenings() {
    int count = 0;
    for (const std::string& offer : Offers()) count += offer == "Save configuration and exit";
    return count;
  }

  TempDir dir_;
  ScopedChdir cd_{dir_.path()};
};

TEST_F(ConfigBar, DrawsTitlesEdgeAndHelpThenRestoresTheScreen) {
  DisplayFillCells(9, 0, 'x', 7, 80);
  StartRecording();
  Push({Esc, 'E'});  // the save/exit menu, then "Exit without saving" by its hot letter
  RunScreen();
  EXPECT_EQ(Waiting(), 0);

  // The bar as it stands once the help line is drawn.
  std::vector<std::string> bar = FirstWithOnRow("Change modem and port", 24);
  ASSERT_FALSE(bar.empty());
  std::string titles = "Modem  Terminal  Keys  Protocols  Dialer  Scroll-back  Colors  Paths  Exit";
  EXPECT_EQ(bar[0], titles + std::string(80 - titles.size(), ' '));
  EXPECT_EQ(bar[1], std::string(80, '\xDF'));
  std::string help = "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=Change modem and port";
  EXPECT_EQ(bar[24], help + std::string(79 - help.size(), ' ') + "\xB1");

  // The save/exit menu hangs below the bar, framed by its edges.
  std::vector<std::string> menu = FirstWithOnRow(" Exit without saving", 3);
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu[2].substr(58, 21), " Save configuration  ");
  EXPECT_EQ(menu[3].substr(58, 21), " Exit without saving ");
  EXPECT_EQ(menu[4].substr(58, 21), std::string(21, '\xDC'));

  // Closed: the screen is as it was.
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(10), std::string(80, 'x'));
}

// Escape on the bar opens the save/exit menu; Escape there goes back to the
// bar with the record neither saved nor read back, so a later save keeps
// the edit.
TEST_F(ConfigBar, EscapeTwiceKeepsTheEditForALaterSave) {
  gConfig.Line.Port = 1;
  StartRecording();
  Push({Enter, Enter, Enter, Esc, Esc});  // modem menu, port menu, COM2:, back to the bar
  Push({Esc, Esc});                       // save/exit menu and back
  Push({End, Enter, Enter});              // "Exit", then " Save configuration "
  RunScreen();
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(SaveExitOpenings(), 2);
  EXPECT_EQ(int{gConfig.Line.Port}, 2);
  EXPECT_EQ(FileBytes(), RecordBytes());
}

// Leaving without saving after edits: the record and KR.CFG are byte for
// byte what they were when the screen opened, also after an Escape out of
// the save/exit menu on the way.
TEST_F(ConfigBar, ExitWithoutSavingRestoresTheOpeningRecordAndFile) {
  std::strcpy(gConfig.Modem.ModemError, "ERROR");
  const std::string opening = RecordBytes();
  Push({Enter, Enter, Enter, Down, Enter});  // modem menu, port menu, COM2:, baud rate
  Type("9600");
  Push({Enter, Esc, Esc});  // back to the bar
  Push({Esc, Esc});         // save/exit menu and back
  Push({Esc, Down, Enter});  // " Exit without saving"
  RunScreen();
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(RecordBytes(), opening);
  EXPECT_EQ(FileBytes(), opening);
}

// Right in the save/exit menu moves the bar to "Modem" (wrapping round) and
// opens the modem menu; Left there moves back to "Exit" and opens the
// save/exit menu again.
TEST_F(ConfigBar, LeftAndRightMoveBetweenSaveExitAndModem) {
  StartRecording();
  Push({End, Enter, Right, Left, 'E'});
  RunScreen();
  EXPECT_EQ(Waiting(), 0);
  std::vector<std::string> expected = {"Change modem and port",       "Exit this configuration",
                                       "Save configuration and exit", "Exit this configuration",
                                       "Change modem and port",       "Port configuration menu",
                                       "Change modem and port",       "Exit this configuration",
                                       "Save configuration and exit", "Leave configuration unchanged and exit",
                                       "Exit this configuration"};
  EXPECT_EQ(Offers(), expected);
}

// The attributes of the bar's own cells (column 80 of row 1, column 1 of
// row 2), after each change of the display.
std::vector<std::pair<uint8_t, uint8_t>> gBarAttributes;
void RecordBarAttributes() { gBarAttributes.emplace_back(DisplayAttributeAt(0, 79), DisplayAttributeAt(1, 0)); }

// A colour scheme chosen in the colour menu closes it, and the bar is drawn
// again in the scheme's colours.
TEST_F(ConfigBar, ColourSchemeRedrawsTheBarInItsColours) {
  const Config opening = gConfig;
  ApplyColorScheme(1);
  const ColorsBlock scheme = gConfig.Colors;
  gConfig = opening;
  const std::pair<uint8_t, uint8_t> before{Attr(opening.Colors.MenuFg, opening.Colors.MenuBg),
                                           Attr(opening.Colors.MenuBorderFg, opening.Colors.TerminalBg)};
  const std::pair<uint8_t, uint8_t> after{Attr(scheme.MenuFg, scheme.MenuBg),
                                          Attr(scheme.MenuBorderFg, scheme.TerminalBg)};
  ASSERT_NE(before, after);

  gBarAttributes.clear();
  DisplaySetChangeListener(&RecordBarAttributes);
  Push({End, Left, Left, Enter, Enter, 'M'});  // "Colors", " Color schemes...", " Moronic monochrome"
  Push({Esc, 'E'});                            // leave without saving
  RunScreen();
  EXPECT_EQ(Waiting(), 0);
  auto first = [](std::pair<uint8_t, uint8_t> attrs) {
    for (size_t i = 0; i < gBarAttributes.size(); ++i)
      if (gBarAttributes[i] == attrs) return static_cast<int>(i);
    return -1;
  };
  EXPECT_GE(first(before), 0);
  EXPECT_GT(first(after), first(before));
}

}  // namespace
