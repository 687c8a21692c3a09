// The modem menu, the port menu and the modem commands menu: the word-valued
// line settings, each item against the record field it changes, and the
// menus driven with keys.
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "screen/widget_fixture.h"
#include "setup/config_menus.h"
#include "setup/menu_items.h"

namespace {

using namespace keys;

// ---- The word-valued settings ----------------------------------------------

struct WordCase {
  // Used only to name the case in test output, through PrintTo.
  const char* name;
  // Advances the field and rewrites the text buffer it is given.
  void (*action)(char*);
  void (*text)(char*);
  int (*get)();
  void (*set)(int);
  // Field value set before the first press, and its text.
  int start;
  const char* startText;
  // Field value and shown text after each press.
  std::vector<std::pair<int, std::string>> presses;
};

// Lets the test output name a case instead of dumping its bytes.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class WordSetting : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordSetting, StepsThroughItsValues) {
  const WordCase& c = GetParam();
  // Resets the whole configuration, so each case starts from the same record.
  ConfigSetCreationDefaults(0, 25);
  c.set(c.start);
  // Filled with garbage first so the test shows text() overwrites the whole buffer, terminator
  // included.
  char text[8] = "garbage";
  c.text(text);
  EXPECT_STREQ(text, c.startText);
  for (size_t i = 0; i < c.presses.size(); ++i) {
    c.action(text);
    EXPECT_EQ(c.get(), c.presses[i].first) << "press " << i + 1;
    EXPECT_EQ(std::string(text), c.presses[i].second) << "press " << i + 1;
  }
}

// The port steps 1 to 8 as COM ports, then to 9 shown as "Pipe", then wraps to 1; parity goes 0
// None, 1 Even, 2 Odd; stop bits and data bits toggle between two values.
INSTANTIATE_TEST_SUITE_P(ModemMenus, WordSetting,
                         ::testing::Values(WordCase{"Port",
                                                    CyclePort,
                                                    PortText,
                                                    [] { return int{gConfig.Line.Port}; },
                                                    [](int v) { gConfig.Line.Port = static_cast<int16_t>(v); },
                                                    1,
                                                    "COM1:",
                                                    {{2, "COM2:"},
                                                     {3, "COM3:"},
                                                     {4, "COM4:"},
                                                     {5, "COM5:"},
                                                     {6, "COM6:"},
                                                     {7, "COM7:"},
                                                     {8, "COM8:"},
                                                     {9, "Pipe"},
                                                     {1, "COM1:"}}},
                                           WordCase{"Parity",
                                                    CycleParity,
                                                    ParityText,
                                                    [] { return int{gConfig.Line.Parity}; },
                                                    [](int v) { gConfig.Line.Parity = static_cast<int16_t>(v); },
                                                    0,
                                                    "None",
                                                    {{1, "Even"}, {2, "Odd"}, {0, "None"}}},
                                           WordCase{"StopBits",
                                                    ToggleStopBits,
                                                    StopBitsText,
                                                    [] { return int{gConfig.Line.StopBits}; },
                                                    [](int v) { gConfig.Line.StopBits = static_cast<int16_t>(v); },
                                                    1,
                                                    "1",
                                                    {{2, "2"}, {1, "1"}}},
                                           WordCase{"DataBits",
                                                    ToggleDataBits,
                                                    DataBitsText,
                                                    [] { return int{gConfig.Line.DataBits}; },
                                                    [](int v) { gConfig.Line.DataBits = static_cast<int16_t>(v); },
                                                    8,
                                                    "8",
                                                    {{7, "7"}, {8, "8"}}}));

// ---- The items of each menu --------------------------------------------------

TEST(ModemMenus, ModemMenuItems) {
  // Every 'f' item also has its action checked inside ExpectMenuItems.
  ConfigSetCreationDefaults(0, 25);
  ConfigMenuPage page = ModemMenuPage();
  ExpectMenuItems(page, {{" Port Configuration...", 'f', 21, 0, 0, 2, nullptr},
                         {" Modem Commands...", 'f', 21, 0, 0, 2, nullptr},
                         {"", 'n', 0, 0, 0, 0, nullptr},
                         {" Install new modem...", 'f', 21, 0, 0, 2, nullptr}});
  // The edit help of every item, the separator included, is the same movement line.
  for (size_t i = 0; i < page.Count(); ++i)
    EXPECT_EQ(page.EditHelp(i), ConfigHelp("\xB1 ARROWS=move \xB1")) << "item " << i;
}

// Values other than the defaults show that the word texts are read from the record: port 9 gives
// "Pipe" and parity 2 "Odd".
TEST(ModemMenus, PortMenuItemsShowTheRecord) {
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Port = 9;
  gConfig.Line.DataBits = 7;
  gConfig.Line.Parity = 2;
  gConfig.Line.StopBits = 2;
  LineBlock& line = gConfig.Line;
  ConfigMenuPage page = PortMenuPage();
  // Word items own their text, while baud rate, locked port and pipe name point into the record;
  // the locked port item has an edit length of 0.
  ExpectMenuItems(page, {{" Comm device", 'f', 20, 5, 5, 2, &kMenuOwnValue, "Pipe"},
                         {" Baud Rate", 'l', 20, 6, 6, 2, static_cast<void*>(&line.Speed)},
                         {" Data Bits", 'f', 20, 1, 1, 2, &kMenuOwnValue, "7"},
                         {" Parity", 'f', 20, 4, 4, 2, &kMenuOwnValue, "Odd"},
                         {" StopBits", 'f', 20, 1, 1, 2, &kMenuOwnValue, "2"},
                         {"", 'n', 0, 0, 0, 0, nullptr},
                         {" Locked Port", 'o', 20, 3, 0, 2, static_cast<void*>(&line.LockedPort)},
                         {" Named pipe", 's', 20, 10, 60, 2, line.PipeName}});
  EXPECT_EQ(page.EditHelp(1),
            ConfigHelp("ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit baud rate(speed) COMMON RATES:300,1200,2400,9600"));
}

// Hot positions count from 1 over the label: 8 in " Modem Hangup Command" is its H, which the key
// test reaches with 'h', and 13 picks the P of Postfix.
TEST(ModemMenus, ModemCommandsItemsWithTheirHelpLines) {
  ConfigSetCreationDefaults(0, 25);
  ModemBlock& m = gConfig.Modem;
  ConfigMenuPage page = ModemCommandsMenuPage();
  ExpectMenuItems(page, {{" Modem Initialization", 's', 25, 30, 60, 8, m.ModemInit},
                         {" Modem Dial Prefix", 's', 25, 30, 30, 8, m.DialPrefix},
                         {" Modem Dial Postfix", 's', 25, 30, 30, 13, m.DialSuffix},
                         {" Modem Hangup Command", 's', 25, 30, 30, 8, m.HangupCommand},
                         {"", 'n', 0, 0, 0, 0, nullptr},
                         {" CONNECT message     ", 's', 25, 30, 30, 2, m.ConnectMessage},
                         {" Unable to connect #1", 's', 25, 30, 30, 21, m.NoConnect1},
                         {" Unable to connect #2", 's', 25, 30, 30, 21, m.NoConnect2},
                         {" Unable to connect #3", 's', 25, 30, 30, 21, m.NoConnect3},
                         {" Unable to connect #4", 's', 25, 30, 30, 21, m.NoConnect4},
                         {"", 'n', 0, 0, 0, 0, nullptr},
                         {" Modem error message ", 's', 25, 30, 30, 5, m.ModemError}});
  // The help texts are put together from parts; every one as the screen shows it.
  const char* const kHelp[][2] = {
      {"ENTER=Change modem initialization string", "Edit modem initialization string"},
      {"ENTER=Change modem dial prefix", "Edit modem dial prefix string"},
      {"ENTER=Change modem dial postfix", "Edit modem dial postfix string"},
      {"ENTER=Change modem hangup string", "Edit modem hangup string"},
      {nullptr, nullptr},
      {"ENTER=Change message modem returns upon connect", "Edit modem returns upon connecting"},
      {"ENTER=Change unable to connect message #1", "Edit unable to connect message #1"},
      {"ENTER=Change unable to connect message #2", "Edit unable to connect message #2"},
      {"ENTER=Change unable to connect message #3", "Edit unable to connect message #3"},
      {"ENTER=Change unable to connect message #4", "Edit unable to connect message #4"},
      {nullptr, nullptr},
      {"ENTER=Change modem error message", "Edit modem error message"},
  };
  // Separator rows get only the movement help and an empty edit help; the others add their own
  // text to fixed prefixes.
  for (size_t i = 0; i < page.Count(); ++i) {
    if (!kHelp[i][0]) {
      EXPECT_EQ(page.Help(i), ConfigHelp("\xB1 ESC=last menu \xB1 ARROWS=move")) << "item " << i;
      EXPECT_EQ(page.EditHelp(i), ConfigHelp("")) << "item " << i;
      continue;
    }
    EXPECT_EQ(page.Help(i), ConfigHelp(std::string("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ") + kHelp[i][0]))
        << "item " << i;
    EXPECT_EQ(page.EditHelp(i), ConfigHelp(std::string("ARROWS=move \xB1 INS \xB1 DEL \xB1 ") + kHelp[i][1]))
        << "item " << i;
  }
}

// ---- The menus driven with keys ------------------------------------------------

class ModemMenusKeys : public WidgetTest {
 protected:
  // 0 when no key is left in the queue.
  static uint16_t Waiting() {
    uint16_t key = 0;
    return KeyboardPeek(&key) ? key : 0;
  }
};

// Left and Right stay in the port menu; its items change the packed record,
// the 32-bit speed included.
TEST_F(ModemMenusKeys, PortMenuIgnoresLeftAndRightAndEditsTheRecord) {
  // Keys: Left and Right do nothing, Enter steps Comm device from COM1 to COM2, Down and Enter
  // open Baud Rate for editing, "19200" and Enter store it, and Esc leaves.
  gConfig.Line.Port = 1;
  gConfig.Line.Speed = 2400;
  StartRecording();
  Push({Left, Right, Enter, Down, Enter});
  Type("19200");
  Push({Enter, Esc});
  PortMenu();
  // Any key still queued would mean the menu returned early.
  EXPECT_EQ(Waiting(), 0) << "the menu left before its last key";
  EXPECT_EQ(int{gConfig.Line.Port}, 2);
  // Copied into a local because the record is packed, and a reference to the field cannot be
  // bound.
  int32_t speed = gConfig.Line.Speed;
  EXPECT_EQ(speed, 19200);
  // Screen rows of the first recorded screen that shows the new port text.
  std::vector<std::string> seen = FirstSeen(" Comm device        COM2:");
  ASSERT_FALSE(seen.empty()) << "the new port text was not shown";
  // The menu's top edge, its first item row and the bottom edge.
  EXPECT_EQ(seen[3].substr(10, 32), std::string(32, '\xDF'));
  EXPECT_EQ(seen[4].substr(10, 12), " Comm device");
  EXPECT_EQ(seen[12].substr(10, 32), std::string(32, '\xDC'));
}

TEST_F(ModemMenusKeys, ModemCommandsMenuIgnoresLeftAndRightAndHotLettersEdit) {
  // Emptied first so the typed text is the whole value.
  gConfig.Modem.HangupCommand[0] = '\0';
  // 'h' jumps straight to the Hangup item and opens its edit without Enter.
  Push({Left, Right, 'h'});
  Type("ATH0^M");
  Push({Enter, Esc});
  ModemCommandsMenu();
  EXPECT_EQ(Waiting(), 0) << "the menu left before its last key";
  EXPECT_STREQ(gConfig.Modem.HangupCommand, "ATH0^M");
}

// The modem menu opens the port menu and, unlike it, lets Left leave, with
// the key left waiting for the bar.
TEST_F(ModemMenusKeys, ModemMenuOpensPortMenuAndLeftLeaves) {
  // Enter opens the port menu, whose Enter steps port 8 to 9; Esc returns, Down moves, and Left
  // leaves the modem menu.
  gConfig.Line.Port = 8;
  Push({Enter, Enter, Esc, Down, Left});
  EXPECT_EQ(ModemMenu(), kMenuLeftResult);
  // Left is not consumed, so the menu bar sees it next.
  EXPECT_EQ(Waiting(), Left);
  EXPECT_EQ(int{gConfig.Line.Port}, 9);
}

}  // namespace
