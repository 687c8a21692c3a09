// The VT-102 setup menu, its tab setup screen and the attribute colour menu,
// driven with keys on the in-memory display.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "capture/line_builder.h"
#include "emulation/vt102.h"
#include "screen/virtual_screen.h"
#include "screen/widget_fixture.h"

namespace {

using namespace keys;
constexpr uint16_t AltS = 0x1F00, AltC = 0x2E00;

class Vt102SetupTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Vt102SetDefaults(&gVt102Settings);
  }
  static void Push(std::initializer_list<uint16_t> codes) {
    for (uint16_t code : codes) KeyboardPush(code);
  }
  static bool Seen(const std::string& text) { return !FirstSeen(text).empty(); }
  // A menu row: the label in its 21 columns, then the value.
  static std::string Item(std::string label, const std::string& value) {
    label.resize(21, ' ');
    return label + value;
  }
};

TEST_F(Vt102SetupTest, ItemsChangeTheSettings) {
  DisplayFillCells(5, 0, 'x', 7, 80);
  // Keypad by arrows and Enter; PFkeys and Backspace=DEL by hot letter.  'c'
  // first reaches Cursor keys, the second 'c' Command Pacing.
  Push({Down, Down, Enter, 'p', 'b', 'c', 'c', '2', '5', Enter, Esc});
  StartRecording();
  Vt102Setup();
  EXPECT_EQ(gVt102Settings.keypadApplication, 1);
  EXPECT_EQ(gVt102Settings.pfKeys, 2);
  EXPECT_EQ(gVt102Settings.bsIsDel, 1);
  EXPECT_EQ(gVt102Settings.cursorKeysApplication, 0);
  EXPECT_EQ(gVt102Settings.commandPacing, 25);
  EXPECT_TRUE(Seen(Item(" Keypad", "Application")));
  EXPECT_TRUE(Seen(Item(" PFkeys", "Shift-FKey")));
  EXPECT_TRUE(Seen(Item(" Cursor keys", "Normal")));
  EXPECT_TRUE(Seen("\xB1 ESC=Exit \xB1 ARROWS=Move \xB1 ENTER=Toggle PFkey emulation"));
  EXPECT_TRUE(Seen("\xB1 ENTER    \xB1 ARROWS=Move \xB1 Edit the pacing, in miliseconds, between characters"));
  // The screen behind comes back.
  EXPECT_EQ(DisplayRowText(5), std::string(80, 'x'));
}

TEST_F(Vt102SetupTest, PfKeysCycleBackToOff) {
  Push({'p', 'p', 'p', 'p', Esc});
  Vt102Setup();
  EXPECT_EQ(gVt102Settings.pfKeys, 0);
}

TEST_F(Vt102SetupTest, TabScreenTogglesAndWraps) {
  // Clear all, set column 5, then from column 5 leftwards past column 1 to 80.
  Push({'t', AltC, Right, Right, Right, Right, Enter, Left, Left, Left, Left, Left, PadEnter, Esc, Esc});
  StartRecording();
  Vt102Setup();
  for (int i = 0; i < 80; ++i) EXPECT_EQ(gVt102Settings.tabStops[i], i == 4 || i == 79 ? 1 : 0) << i;
  std::string ruler;
  for (int i = 0; i < 8; ++i) ruler += "1234567890";
  std::vector<std::string> screen = FirstSeen("ALT-C   Clear tabs");
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[17], ruler);
  EXPECT_EQ(screen[20].substr(0, 33), "          ALT-S   Standard tabs  ");
  EXPECT_TRUE(Seen("        T       T"));  // the standard stops before Alt-C
}

TEST_F(Vt102SetupTest, StandardTabsIncludeColumn80) {
  Push({'t', AltC, AltS, Esc, Esc});
  Vt102Setup();
  Vt102Settings expected;
  Vt102SetDefaults(&expected);
  EXPECT_EQ(Vt102SettingsText(gVt102Settings), Vt102SettingsText(expected));
}

// The far side turned wrap off for the session: leaving the setup keeps that,
// toggling "Scroll end of line" gives the session the user's new choice.
TEST_F(Vt102SetupTest, WrapFollowsTheSetupOnlyWhenToggled) {
  gVt102Settings.scrollEndOfLine = 1;
  gVt102.autoWrap = 0;
  Vt102ApplyWrap();
  Push({Esc});
  Vt102Setup();
  EXPECT_EQ(gVirtualScreen.autoWrap, 0);
  EXPECT_EQ(gVt102Settings.scrollEndOfLine, 1);
  Push({'s', 's', 'b', Esc});  // off, on again, then another item
  Vt102Setup();
  EXPECT_EQ(gVirtualScreen.autoWrap, 0) << "toggled back to what it was";
  Push({'s', Esc});
  Vt102Setup();
  EXPECT_EQ(gVt102Settings.scrollEndOfLine, 0);
  Push({'s', Esc});
  Vt102Setup();
  EXPECT_EQ(gVt102Settings.scrollEndOfLine, 1);
  EXPECT_EQ(gVirtualScreen.autoWrap, 1);
  EXPECT_EQ(gLineBuilder.wrap, 1);
}

TEST_F(Vt102SetupTest, ColourMenuPicksAPair) {
  // Attr colors, then Bold: one colour left and one background down.
  Push({'a', 'b', Left, Down, Enter, Esc, Esc});
  StartRecording();
  Vt102Setup();
  EXPECT_EQ(gVt102Settings.boldFg, 14);
  EXPECT_EQ(gVt102Settings.boldBg, 1);
  EXPECT_EQ(gVt102Settings.normalFg, 7);
  EXPECT_TRUE(Seen("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change bold text color"));
  EXPECT_TRUE(Seen("Set Color"));
}

}  // namespace
