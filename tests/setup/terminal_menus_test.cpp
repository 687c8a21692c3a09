// The terminal menu and the two-item emulation menu: their items against the
// fields they change, the emulation stepped and shown, the 50-line toggle and
// the flag it leaves for the CONFIG command.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/line_builder.h"
#include "emulation/emulation.h"
#include "screen/virtual_screen.h"
#include "screen/widget_fixture.h"
#include "setup/config_menus.h"
#include "setup/menu_items.h"
#include "support/recording_emu_host.h"
#include "support/temp_dir.h"

namespace {

using namespace keys;

// The menus install emulations, so a virtual screen, a recording host and a
// directory of its own for the VT-102 settings file are in place.
class TerminalMenuTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    VsRelease();
    VsInit(24);
    LbReset();
    EmuSetHost(&host_);
    gLinesChanged = false;
  }
  void TearDown() override {
    gEmulationOps = EmulationOps{};
    EmuSetHost(nullptr);
    gLinesChanged = false;
    cd_.reset();
    WidgetTest::TearDown();
  }

  // Whether any screen seen showed the text at that row and column.
  static bool SeenOnRow(int row, int column, const std::string& text) {
    for (const auto& screen : gSeenScreens)
      if (screen[row - 1].compare(column - 1, text.size(), text) == 0) return true;
    return false;
  }

  RecordingEmuHost host_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_F(TerminalMenuTest, ItemsChangeTheirFields) {
  OptionsBlock& o = gConfig.Options;
  ConfigMenuPage page = TerminalMenuPage();
  ExpectMenuItems(page, {
                            {" Terminal emulation", 'f', 20, 9, 9, 2, &kMenuOwnValue},
                            {" Setup emulation...", 'f', 25, 0, 0, 2, nullptr},
                            {"", 'n', 0, 0, 0, 0, nullptr},
                            {" Echo Keystrokes", 'o', 25, 3, 3, 2, &o.Echo},
                            {" Add linefeeds", 'o', 25, 3, 3, 2, &o.LineFeeds},
                            {" Backspace is DEL", 'o', 25, 3, 3, 2, &o.BsIsDel},
                            {"", 'n', 0, 0, 0, 0, nullptr},
                            {" status Line", 'o', 25, 3, 3, 9, &gConfig.Display.StatusLine},
                            {" VGA 50 line mode", 'o', 25, 3, 3, 6, &kMenuOwnValue},
                            {"", 'n', 0, 0, 0, 0, nullptr},
                            {" XON/XOFF flow control", 'o', 25, 3, 3, 2, &o.XonXoff},
                            {" RTS/CTS flow control", 'o', 25, 3, 3, 2, &gConfig.Line.RtsCts},
                            {"", 'n', 0, 0, 0, 0, nullptr},
                            {" Ignore carrier signal", 'o', 25, 3, 3, 2, &o.IgnoreCarrier},
                        });
  // The 50-line toggle works on a copy, never on the record's row count.
  EXPECT_NE(page.Item(8).value, static_cast<void*>(&gConfig.Display.Vga50));

  ConfigMenuPage two = EmulationMenuPage();
  ExpectMenuItems(two, {
                           {" Terminal emulation", 'f', 20, 9, 9, 2, &kMenuOwnValue},
                           {" Setup emulation...", 'f', 20, 0, 0, 2, nullptr},
                       });
  EXPECT_EQ(two.Help(1), ConfigHelp("ARROWS=move \xB1 ENTER=Setup selected emulation"));
}

TEST_F(TerminalMenuTest, ToggleChangesTheFieldAtOnce) {
  gConfig.Options.Echo = 0;
  gConfig.Line.RtsCts = 1;
  Type("ER");
  Push({Esc});
  EXPECT_EQ(TerminalMenu(), -1);
  EXPECT_EQ(int{gConfig.Options.Echo}, 1);
  EXPECT_EQ(int{gConfig.Line.RtsCts}, 0);
}

struct LinesCase {
  const char* name;
  int16_t vga50;
  int presses;
  bool changed;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class FiftyLineToggle : public TerminalMenuTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(FiftyLineToggle, SetsLinesChangedOnlyForAChange) {
  const LinesCase& c = GetParam();
  gConfig.Display.Vga50 = c.vga50;
  Type(std::string(static_cast<size_t>(c.presses), '5'));
  Push({Esc});
  TerminalMenu();
  EXPECT_EQ(gLinesChanged, c.changed);
  EXPECT_EQ(int{gConfig.Display.Vga50}, c.vga50);  // the CONFIG command switches the mode
}

INSTANTIATE_TEST_SUITE_P(Cases, FiftyLineToggle,
                         ::testing::Values(LinesCase{"OnceFrom25Lines", 0, 1, true},
                                           LinesCase{"TwiceFrom25Lines", 0, 2, false},
                                           LinesCase{"OnceFrom50Lines", 50, 1, true},
                                           LinesCase{"TwiceFrom50Lines", 50, 2, false},
                                           LinesCase{"Untouched", 43, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalMenuTest, FiftyLineChangeStaysPendingAcrossOpenings) {
  gConfig.Display.Vga50 = 0;
  StartRecording();
  Type("5");
  Push({Esc});
  TerminalMenu();
  ASSERT_TRUE(gLinesChanged);

  // Opened again, the toggle shows the pending mode; leaving it keeps the
  // change, toggling it back cancels it.
  gSeenScreens.clear();
  Push({Esc});
  TerminalMenu();
  EXPECT_TRUE(gLinesChanged);
  EXPECT_TRUE(SeenOnRow(11, 9, std::string(" VGA 50 line mode") + std::string(8, ' ') + "On "));

  Type("5");
  Push({Esc});
  TerminalMenu();
  EXPECT_FALSE(gLinesChanged);
}

TEST_F(TerminalMenuTest, TerminalEmulationStepsAndShowsTheName) {
  gConfig.Options.Emulation = 4;
  StartRecording();
  Type("T");
  Push({Esc});
  TerminalMenu();
  const std::string label = " Terminal emulation ";
  EXPECT_TRUE(SeenOnRow(3, 9, label + "0+ Avatar"));
  EXPECT_TRUE(SeenOnRow(3, 9, label + "TTY\xB0\xB0\xB0\xB0\xB0\xB0"));
  EXPECT_EQ(int{gConfig.Options.Emulation}, 0);
  EXPECT_EQ(gEmulationOps.Init, TtyOps().Init);  // installed, not only named
}

TEST_F(TerminalMenuTest, OpeningInstallsTheConfiguredEmulation) {
  gConfig.Options.Emulation = 0;
  gEmulationOps = EmulationOps{};
  Push({Esc});
  EmulationMenu();
  EXPECT_EQ(gEmulationOps.Init, TtyOps().Init);
}

TEST_F(TerminalMenuTest, EmulationMenuStartsOnSetup) {
  gConfig.Options.Emulation = 0;  // TTY: its set-up is a pop-up
  StartRecording();
  // Enter runs the selected item; the pop-up takes the next key.
  Push({Enter, 'x', Esc});
  EXPECT_EQ(EmulationMenu(), -1);
  EXPECT_FALSE(FirstSeen(" No setup parameters").empty());
  EXPECT_EQ(int{gConfig.Options.Emulation}, 0);  // the emulation was not stepped
  KeyboardFlush();
}

TEST_F(TerminalMenuTest, RightLeavesWithTheKeyWaiting) {
  Push({Right});
  EXPECT_EQ(TerminalMenu(), kMenuRightResult);
  uint16_t key = 0;
  EXPECT_TRUE(KeyboardRead(&key, 0));
  EXPECT_EQ(key, Right);
}

}  // namespace
