// The dialer, scroll-back, paths and colour menus: their items against the
// fields they change, the scroll-back buffer following its switch, the
// colour picker on each pair and the colour schemes with the bar's redraw
// request.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/scrollback.h"
#include "screen/widget_fixture.h"
#include "setup/config_menus.h"
#include "setup/menu_items.h"

namespace {

using namespace keys;

// Turns a small integer into a pointer-sized value. Colour and scheme items hold an index in their
// value field rather than an address, so the expected cases compare against this.
void* Small(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

using OptionMenuTest = WidgetTest;

TEST_F(OptionMenuTest, ItemsChangeTheirFields) {
  OptionsBlock& o = gConfig.Options;
  // The row used for each separator: kind 'n', no label, no widths and no field.
  const MenuItemCase blank{"", 'n', 0, 0, 0, 0, nullptr};
  {
    SCOPED_TRACE("dialer");
    ExpectMenuItems(DialerMenuPage(), {
                                          {" Dialer on startup", 'o', 25, 3, 3, 2, &o.DialerOnStartup},
                                          {" Music on connect", 'o', 25, 3, 3, 2, &o.Music},
                                          {" Popup on connect", 'o', 25, 3, 3, 6, &o.ConnectPopup},
                                          {" Connect timeout", 'd', 25, 3, 3, 2, &o.ConnectTimeout},
                                          {" Redial wait", 'd', 25, 3, 3, 2, &o.RedialWait},
                                          {" inter-character Pacing", 'd', 25, 3, 3, 18, &o.DialPacing},
                                      });
  }
  {
    SCOPED_TRACE("scroll-back");
    ExpectMenuItems(ScrollbackMenuPage(), {
                                              {" Scroll-back", 'o', 25, 3, 3, 2, &o.ScrollBack},
                                              {" scroll-back Quote", 's', 25, 3, 10, 14, o.QuotePrefix},
                                              {" quote character Pacing", 'd', 25, 3, 3, 18, &o.QuotePacing},
                                          });
  }
  {
    SCOPED_TRACE("paths");
    ExpectMenuItems(PathsMenuPage(), {
                                         {" Editor", 's', 22, 50, 50, 2, o.Editor},
                                         blank,
                                         {" Script path", 's', 22, 50, 50, 2, o.ScriptPath},
                                         {" Upload path", 's', 22, 50, 50, 2, o.UploadDir},
                                         {" Download path", 's', 22, 50, 50, 2, o.DownloadDir},
                                         blank,
                                         {" usage Log file", 's', 22, 50, 50, 8, o.LogFile},
                                         {" Capture file", 's', 22, 50, 50, 2, o.CaptureFile},
                                         {" Scroll back save", 's', 22, 50, 50, 4, o.ScrollBackFile},
                                         {" screen Dump", 's', 22, 50, 50, 9, o.DumpFile},
                                     });
  }
  {
    SCOPED_TRACE("colours");
    // Kept in a variable so the edit help of one of its items can be checked after the item
    // comparison.
    ConfigMenuPage colors = ColorMenuPage();
    ExpectMenuItems(colors, {
                                {" Color schemes...", 'g', 25, 0, 0, 2, nullptr},
                                blank,
                                {" Terminal", 'f', 25, 0, 0, 2, Small(0)},
                                {" Terminal Message", 'f', 25, 0, 0, 11, Small(1)},
                                blank,
                                {" Menu text", 'f', 25, 0, 0, 7, Small(3)},
                                {" Menu Secondary text", 'f', 25, 0, 0, 7, Small(4)},
                                {" Menu window Border", 'f', 25, 0, 0, 14, Small(5)},
                                {" Menu Highlights", 'f', 25, 0, 0, 7, Small(6)},
                                blank,
                                {" Status liNe", 'f', 25, 0, 0, 11, Small(8)},
                            });
    // Item 5 is the menu-text colour; its edit help must equal what ConfigHelp builds from this
    // text.
    EXPECT_EQ(colors.EditHelp(5), ConfigHelp("ARROWS=color \xB1 Change menu text color, press ENTER when done"));
  }
  {
    SCOPED_TRACE("schemes");
    ExpectMenuItems(ColorSchemeMenuPage(), {
                                               {" Cool cyan", 'g', 25, 0, 0, 2, Small(0)},
                                               {" Moronic monochrome", 'g', 25, 0, 0, 2, Small(1)},
                                               {" Big blue", 'g', 25, 0, 0, 2, Small(2)},
                                               {" Neat-o Neon", 'g', 25, 0, 0, 2, Small(3)},
                                           });
  }
}

TEST_F(OptionMenuTest, TypedValuesLandInTheRecord) {
  // The connect timeout (hot C), then the download path (hot D is shared by
  // two items; the first after the selection is taken).
  gConfig.Options.ConnectTimeout = 45;
  // Hot letter C selects the connect timeout. End and two Backspaces erase the two digits of 45,
  // then 90 replaces them and Enter commits it.
  Type("C");
  Push({End, Backspace, Backspace});
  Type("90");
  Push({Enter});
  // Escape closes the menu, which makes it return -1.
  Push({Esc});
  EXPECT_EQ(DialerMenu(), -1);
  EXPECT_EQ(int{gConfig.Options.ConnectTimeout}, 90);

  // Both " Download path" and " screen Dump" have D as their hot letter. Typing D lands on the
  // download path, and the rest of the text, "/dl", goes into its field.
  Type("D/dl");
  Push({Enter});
  Push({Esc});
  EXPECT_EQ(PathsMenu(), -1);
  EXPECT_STREQ(gConfig.Options.DownloadDir, "/dl");
  // The other D item must keep the value it had.
  EXPECT_STREQ(gConfig.Options.DumpFile, "DUMP.SCR");
}

// The switch's starting value, how many times S is pressed, and the buffer's expected state after
// the menu closes.
struct ScrollCase {
  const char* name;
  int16_t on;
  int presses;
  bool inUse;
  int32_t lines;
};

// Gives each parameter case its own name in test output.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollbackSwitch : public WidgetTest, public ::testing::WithParamInterface<ScrollCase> {
 protected:
  // Resets the buffer so the lines added here cannot reach the next test.
  void TearDown() override {
    ScrollbackReset();
    WidgetTest::TearDown();
  }
};

TEST_P(ScrollbackSwitch, BufferFollowsWhenTheMenuCloses) {
  const ScrollCase& c = GetParam();
  ScrollbackReset();
  gConfig.Options.ScrollBack = 1;
  // Added while the switch is on, so the buffer holds two lines before the menu opens.
  ScrollbackAdd("one");
  ScrollbackAdd("two");
  gScrollback.inUse = c.on != 0;
  gConfig.Options.ScrollBack = c.on;
  // Each S flips the switch. For example, on=0 with one press turns it on and the buffer restarts
  // with 0 lines, while two presses return it to where it began and the buffer is left as it was.
  Type(std::string(static_cast<size_t>(c.presses), 'S'));
  Push({Esc});
  ScrollbackMenu();
  EXPECT_EQ(gScrollback.inUse, c.inUse);
  EXPECT_EQ(gScrollback.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollbackSwitch,
                         ::testing::Values(ScrollCase{"OnToOffStopsAndKeepsLines", 1, 1, false, 2},
                                           ScrollCase{"OffToOnStartsAfresh", 0, 1, true, 0},
                                           ScrollCase{"OnAndBackLeavesItAlone", 1, 2, true, 2},
                                           ScrollCase{"OffAndBackLeavesItAlone", 0, 2, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PairCase {
  int pair;
  // Byte offsets of the pair's two 16-bit fields; the rows are pair + 5 for pairs 0 to 6 and 13
  // for pair 8.
  size_t fg, bg;  // offsets in the colours block
  int row;        // of the picker's window
};

// A colour field of a copy of the colours block, read without pointing into
// the packed record.
int ColorAt(const ColorsBlock& colors, size_t offset) {
  int16_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(&colors) + offset, sizeof value);
  return value;
}

// Right and Down step the pair's foreground and background by one.
TEST_F(OptionMenuTest, SetColorPicksEachPair) {
  using C = ColorsBlock;
  // Pairs 2 and 7 sit on separator rows of the colour menu. Pair 2 is still tried, and it works on
  // the terminal's fields and row.
  const PairCase cases[] = {
      {0, offsetof(C, TerminalFg), offsetof(C, TerminalBg), 5},
      {1, offsetof(C, MessageFg), offsetof(C, TerminalBg), 6},
      {3, offsetof(C, MenuFg), offsetof(C, MenuBg), 8},
      {4, offsetof(C, MenuSecondaryFg), offsetof(C, MenuBg), 9},
      {5, offsetof(C, MenuBorderFg), offsetof(C, MenuBorderBg), 10},
      {6, offsetof(C, MenuHighlightFg), offsetof(C, MenuHighlightBg), 11},
      {8, offsetof(C, StatusLineFg), offsetof(C, StatusLineBg), 13},
      {2, offsetof(C, TerminalFg), offsetof(C, TerminalBg), 5},  // not a pair: the terminal's
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE("pair " + std::to_string(c.pair));
    // Reset on every round so each pair starts from the same colours, whatever the case before it
    // changed.
    ConfigSetCreationDefaults(3, 25);  // neon: no field at the top of its range
    ColorsBlock before = gConfig.Colors;
    StartRecording();
    // Queued before SetColor runs, so the picker reads them as the user's keys.
    Push({Right, Down, Enter});
    SetColor(c.pair);
    ColorsBlock after = gConfig.Colors;
    // The foreground steps within 16 values and the background within 8; for example, foreground 7
    // becomes 8 and background 3 becomes 4.
    EXPECT_EQ(ColorAt(after, c.fg), (ColorAt(before, c.fg) + 1) % 16);
    EXPECT_EQ(ColorAt(after, c.bg), (ColorAt(before, c.bg) + 1) % 8);
    // Nothing else moved.
    std::memcpy(reinterpret_cast<char*>(&after) + c.fg, reinterpret_cast<const char*>(&before) + c.fg, 2);
    std::memcpy(reinterpret_cast<char*>(&after) + c.bg, reinterpret_cast<const char*>(&before) + c.bg, 2);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    std::vector<std::string> screen = FirstSeen("Set Color");
    ASSERT_FALSE(screen.empty());
    // FirstSeen returns the first recorded screen showing the text, and rows are counted from 1.
    EXPECT_NE(screen[c.row - 1].find("Set Color"), std::string::npos);
  }
}

TEST_F(OptionMenuTest, SchemeChosenSetsRedrawAndColors) {
  bool redraw = false;
  // Big blue is the third scheme (item value 2), and choosing it makes the menu return 3.
  Type("B");
  EXPECT_EQ(ColorSchemeMenu(&redraw), 3);
  EXPECT_TRUE(redraw);
  EXPECT_EQ(int{gConfig.Colors.MenuFg}, 1);
  EXPECT_EQ(int{gConfig.Colors.StatusLineFg}, 14);

  // From the colour menu: the scheme closes both menus.
  redraw = false;
  // Enter on the colour menu's first item opens the scheme menu, where N picks Neat-o Neon. The
  // colour menu then closes as well and returns 1.
  Push({Enter});
  Type("N");
  EXPECT_EQ(ColorMenu(&redraw), 1);
  EXPECT_TRUE(redraw);
  EXPECT_EQ(int{gConfig.Colors.MenuFg}, 14);
  EXPECT_EQ(int{gConfig.Colors.MenuHighlightBg}, 5);
}

TEST_F(OptionMenuTest, EscapeInSchemeMenuReturnsToColorMenu) {
  // A copy taken before any key, to show afterwards that Escape left every colour as it was.
  Config before = gConfig;
  bool redraw = false;
  // A lone Escape chooses no scheme: the result is -1 and no redraw is asked for.
  Push({Esc});
  EXPECT_EQ(ColorSchemeMenu(&redraw), -1);
  EXPECT_FALSE(redraw);

  // Escape in the scheme menu opens the colour menu again, drawn afresh; the
  // next Escape leaves it.
  Push({Enter, Esc, Esc});
  EXPECT_EQ(ColorMenu(&redraw), -1);
  EXPECT_FALSE(redraw);
  EXPECT_EQ(std::memcmp(&gConfig.Colors, &before.Colors, sizeof before.Colors), 0);
  uint16_t left = 0;
  // No key is left waiting, so all three queued keys were used.
  EXPECT_FALSE(KeyboardPeek(&left));
}

}  // namespace
