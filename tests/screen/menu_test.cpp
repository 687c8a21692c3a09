// The vertical menu (moves, hot letters, what Enter does per kind, drawing,
// restoring the console), the help line, the bar menu and the menu edges.
#include "screen/menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "widget_fixture.h"

namespace {

using namespace keys;

// Eight items in a box whose inside shows four rows (columns 11..39, rows
// 6..9), so the list scrolls.
class MenuTest : public WidgetTest {
 protected:
  // Items are built fresh for each test. The fourth argument is the value field's width and the
  // sixth the hot letter's 1-based position in the label (2 picks G in " Go"). The kind letter
  // decides what Enter does: 'r' returns the index, 'g' calls the action, 'd' edits a number, 'y'
  // toggles a flag and 's' edits a string.
  void SetUp() override {
    WidgetTest::SetUp();
    actionCalls = 0;
    actionArg = nullptr;
    MenuItemSet(&items[0], " Return", 12, 0, 0, 2, 'r', nullptr, nullptr);
    MenuItemSet(&items[1], " Go", 12, 0, 0, 2, 'g', &Action, &number);
    MenuItemSet(&items[2], " Apple", 12, 0, 0, 2, 'r', nullptr, nullptr);
    MenuItemSet(&items[3], " Avocado", 12, 0, 0, 2, 'r', nullptr, nullptr);
    MenuItemSet(&items[4], " Number", 12, 6, 5, 2, 'd', nullptr, &number);
    MenuItemSet(&items[5], " Flag", 12, 3, 0, 2, 'y', nullptr, &flag);
    MenuItemSet(&items[6], " String", 12, 10, 10, 2, 's', nullptr, text);
    MenuItemSet(&items[7], " Last", 12, 0, 0, 2, 'r', nullptr, nullptr);
    // The ninth slot ends the list, leaving eight real items.
    MenuItemSet(&items[8], kMenuEnd, 0, 0, 0, 0, 'n', nullptr, nullptr);
    number = 8;
    flag = 0;
    std::strcpy(text, "xyz");
    // The pointers refer to the fixture's own strings, so they stay valid for as long as MenuRun
    // runs.
    for (int i = 0; i < 8; ++i) {
      help[i] = helpText[i].c_str();
      editHelp[i] = editHelpText[i].c_str();
    }
  }

  // Calls MenuRun on the box from 10,5 to 40,10, whose inside shows four rows, with Esc as the
  // exit key. initial is 1-based: 3 selects Apple and 8 selects Last, while 0 also starts on the
  // first item.
  int32_t Run(int initial, bool arrowsLeave = false, const char* title = "", int statusRow = 25) {
    return MenuRun(10, 5, 40, 10, statusRow, items, help, editHelp, Esc, 0, 0, 29, MenuColorsFromConfig(), title,
                   initial, arrowsLeave);
  }
  // The menu row at inside line n (1-based), columns 11..39.
  static std::string MenuRow(int n) { return DisplayRowText(5 + n - 1).substr(10, 29); }

  // A static function, so it can be passed as a plain function pointer. It counts its calls and
  // keeps its argument, and SetUp resets both.
  static void Action(void* value) {
    ++actionCalls;
    actionArg = value;
  }
  static inline int actionCalls = 0;
  static inline void* actionArg = nullptr;

  MenuItem items[9];
  int16_t number = 0, flag = 0;
  char text[11] = {};
  std::string helpText[8] = {"help 0", "help 1", "help 2", "help 3", "help 4", "help 5", "help 6", "help 7"};
  std::string editHelpText[8] = {"edit 0", "edit 1", "edit 2", "edit 3", "edit 4", "edit 5", "edit 6", "edit 7"};
  const char* help[8] = {};
  const char* editHelp[8] = {};
};

struct NavCase {
  const char* name;
  int initial;
  bool arrowsLeave;
  std::vector<uint16_t> keys;
  int32_t result;
  uint16_t waiting;  // key left in the queue (0 = none)
};

void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class MenuNavigation : public MenuTest, public ::testing::WithParamInterface<NavCase> {};

// With arrowsLeave, an arrow both ends the menu and stays in the queue, which the peek at the
// remaining key checks.
TEST_P(MenuNavigation, Returns) {
  const NavCase& c = GetParam();
  for (uint16_t k : c.keys) KeyboardPush(k);
  EXPECT_EQ(Run(c.initial, c.arrowsLeave), c.result);
  uint16_t left = 0;
  EXPECT_EQ(KeyboardPeek(&left) ? left : 0, c.waiting);
}

// Worked cases: Down then Enter on Go (index 1) gives 2. Pressing 'a' with Apple (index 2)
// selected finds Avocado, 3, while from Avocado it wraps back to Apple, 2. From Last, 'l' matches
// Last itself. End then PgUp goes from 7 back four visible rows to 3. Esc always gives -1.
INSTANTIATE_TEST_SUITE_P(Keys, MenuNavigation,
                         ::testing::Values(NavCase{"EscapeLeaves", 0, false, {Esc}, -1, 0},
                                           NavCase{"EnterOnReturnItemGivesIndex", 0, false, {Enter}, 0, 0},
                                           NavCase{"KeypadEnterToo", 3, false, {PadEnter}, 2, 0},
                                           NavCase{"InitialSelectsItem", 8, false, {Enter}, 7, 0},
                                           NavCase{"UpOnFirstStays", 0, false, {Up, Up, Enter}, 0, 0},
                                           NavCase{"DownOnLastStays", 0, false, {End, Down, Enter}, 7, 0},
                                           NavCase{"GoItemGivesIndexPlusOne", 0, false, {Down, Enter}, 2, 0},
                                           NavCase{"HotLetterActivatesAtOnce", 0, false, {'g'}, 2, 0},
                                           NavCase{"HotLetterIgnoresCase", 0, false, {'L'}, 7, 0},
                                           NavCase{"SharedHotLetterTakesNextAfterSelection", 3, false, {'a'}, 3, 0},
                                           NavCase{"SharedHotLetterWrapsToTheOther", 4, false, {'a'}, 2, 0},
                                           NavCase{"SelectedItemMatchesLast", 8, false, {'l'}, 7, 0},
                                           NavCase{"UnknownLetterChangesNothing", 0, false, {'q', Enter}, 0, 0},
                                           NavCase{"HomeGoesToFirst", 0, false, {End, Home, Enter}, 0, 0},
                                           NavCase{"PgUpByVisibleRows", 0, false, {End, PgUp, Enter}, 3, 0},
                                           NavCase{"PgUpStopsAtFirst", 3, false, {PgUp, Enter}, 0, 0},
                                           NavCase{"PgDnStopsAtLast", 7, false, {PgDn, Enter}, 7, 0},
                                           NavCase{"ArrowsLeaveRight", 0, true, {Right}, 0x4D00, Right},
                                           NavCase{"ArrowsLeaveLeft", 0, true, {Down, Left}, 0x4B00, Left},
                                           NavCase{"ArrowsIgnoredOtherwise", 0, false, {Right, Left, Enter}, 0, 0}),
                         [](const ::testing::TestParamInfo<NavCase>& info) { return std::string(info.param.name); });

TEST_F(MenuTest, GoItemCallsActionWithValue) {
  Push({'g'});
  // The hot letter runs the action at once, without Enter, and returns 2.
  EXPECT_EQ(Run(0), 2);
  EXPECT_EQ(actionCalls, 1);
  EXPECT_EQ(actionArg, &number);
}

TEST_F(MenuTest, DrawsRowsWithValuesHighlightAndHotLetter) {
  Push({Esc});
  // Number is index 4, so the four rows show Go through Number, and Return has scrolled off the
  // top.
  Run(5);  // "Number" selected: off the box at first, so it sits on the bottom row
  EXPECT_EQ(MenuRow(1), std::string(" Go") + std::string(26, ' '));
  const MenuColors m = MenuColorsFromConfig();
  uint8_t normal = Attr(m.textFg, m.textBg), hot = Attr(m.secondaryFg, m.textBg);
  // Only column 12, the hot letter at label position 2, uses the secondary colour.
  EXPECT_EQ(AttrAt(11, 6), normal);
  EXPECT_EQ(AttrAt(12, 6), hot);  // the G of Go
  EXPECT_EQ(AttrAt(13, 6), normal);
  EXPECT_EQ(MenuRow(4), std::string(" Number     8") + std::string(16, ' '));
  // Every cell of the selected row is highlighted, not just the label.
  for (int c = 11; c <= 39; ++c) EXPECT_EQ(AttrAt(c, 9), Attr(m.highlightFg, m.highlightBg)) << c;
  // The help line of the selected item.
  EXPECT_EQ(Row(25).substr(0, 6), "help 4");
}

TEST_F(MenuTest, EndScrollsLastItemToBottomRow) {
  Push({End, Esc});
  Run(0);
  // After End the last four items show. The flag reads "No" for 0, and the string field is padded
  // to ten cells with shade characters.
  EXPECT_EQ(MenuRow(1).substr(0, 7), " Number");
  EXPECT_EQ(MenuRow(2).substr(0, 15), " Flag       No ");
  EXPECT_EQ(MenuRow(3), " String     xyz\xB0\xB0\xB0\xB0\xB0\xB0\xB0       ");
  EXPECT_EQ(MenuRow(4).substr(0, 5), " Last");
}

TEST_F(MenuTest, UpAndDownScrollOneRowAtATime) {
  // Down five times: Number passes the bottom row, the list moves by one.
  Push({Down, Down, Down, Down, Esc});
  Run(0);
  // Four Downs from the first item bring Number onto the bottom row, moving the list by one so
  // that Go is at the top.
  EXPECT_EQ(MenuRow(1).substr(0, 3), " Go");
  EXPECT_EQ(MenuRow(4).substr(0, 7), " Number");
  // Up from the top row of a scrolled list brings the item above into view.
  Push({End, Up, Up, Up, Esc});
  Run(0);
  EXPECT_EQ(MenuRow(1).substr(0, 8), " Avocado");
}

TEST_F(MenuTest, NumberItemTakesOnlyDigits) {
  // Editing starts at the first character in overwrite mode: '1' replaces the 8, 'x', 'A' and '-'
  // are dropped, and "12", a Backspace and '5' give 15. Enter stores the value, and the following
  // Esc leaves the menu with -1.
  Push({'n', '1', 'x', 'A', '-', '2', Backspace, '5', Enter, Esc});
  EXPECT_EQ(Run(0), -1);
  EXPECT_EQ(number, 15);
}

TEST_F(MenuTest, HexAndLongAndCharItemsStoreTheirText) {
  uint16_t hex = 0x1F;
  int32_t big = 7;
  char letter = 'a';
  MenuItemSet(&items[0], " Hex", 12, 4, 4, 2, 'h', nullptr, &hex);
  MenuItemSet(&items[2], " Big", 12, 10, 10, 2, 'l', nullptr, &big);
  MenuItemSet(&items[3], " Char", 12, 1, 1, 2, 'c', nullptr, &letter);
  // Editing "1F" in a field four wide: a, f, 0 and 1 overwrite and extend it while G is dropped,
  // giving AF01. The 32-bit item takes nine digits into its ten cells.
  Push({'h', 'a', 'G', 'f', '0', '1', Enter});  // G is not hexadecimal
  Push({'b', '1', '2', '3', '4', '5', '6', '7', '8', '9', Enter});
  Push({'c', 'Q', Enter, Esc});
  Run(0);
  EXPECT_EQ(hex, 0xAF01);
  EXPECT_EQ(big, 123456789);
  EXPECT_EQ(letter, 'Q');
}

TEST_F(MenuTest, EscapeWhileEditingKeepsTypedText) {
  // The first Esc ends the edit but keeps "abz", since a and b overwrote the start of "xyz". The
  // second Esc leaves the menu.
  Push({'s', 'a', 'b', Esc, Esc});
  EXPECT_EQ(Run(0), -1);
  EXPECT_STREQ(text, "abz");
}

TEST_F(MenuTest, EditShowsEditHelpLine) {
  // The key after the edit help line appears is the one ending the edit; a
  // recording action shows what the status row held while 'f' ran.
  static std::string seen;
  MenuItemSet(
      &items[0], " Run", 12, 0, 0, 2, 'f', [](void*) { seen = Row(25).substr(0, 6); }, nullptr);
  Push({'r', Esc});
  EXPECT_EQ(Run(0), -1);
  EXPECT_EQ(seen, "edit 0");
  // After the action has run, the item's normal help line is back.
  EXPECT_EQ(Row(25).substr(0, 6), "help 0");
}

TEST_F(MenuTest, FlagItemToggles) {
  // Pressing 'f' once turns the flag from 0 to 1, and pressing it twice more brings it back to 1.
  Push({'f', Esc});
  Run(0);
  EXPECT_EQ(flag, 1);
  Push({'f', 'f', Esc});
  Run(0);
  EXPECT_EQ(flag, 1);
  flag = 0;
  // Kind 'o' toggles the same way but shows On/Off instead of Yes/No.
  items[5].kind = 'o';
  Push({'f', Esc});
  Run(0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(MenuRow(4).substr(0, 16), " Flag       On  ");
}

TEST_F(MenuTest, FunctionItemStaysAndShowsItsText) {
  const char* label = "shown";
  // The hot letter is at position 3, the U. The item's value is the text shown in its eight-cell
  // field.
  MenuItemSet(&items[0], " fUnc", 12, 8, 0, 3, 'f', &Action, const_cast<char*>(label));
  MenuItemSet(&items[2], " Blank", 12, 8, 0, 2, 'f', &Action, nullptr);
  Push({'u', 'u', Esc});
  EXPECT_EQ(Run(0), -1);
  // A function item stays in the menu after its action, so two presses make two calls before Esc
  // returns -1.
  EXPECT_EQ(actionCalls, 2);
  EXPECT_EQ(MenuRow(1).substr(0, 20), " fUnc       shown\xB0\xB0\xB0");
  EXPECT_EQ(MenuRow(3).substr(0, 20), " Blank      \xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0");
}

TEST_F(MenuTest, FramedMenuRestoresScreenAndConsole) {
  ConWindow(2, 3, 60, 20);
  ConSetAttribute(0x1E);
  ConGotoXY(4, 5);
  DisplayWriteCells(6, 20, reinterpret_cast<const uint8_t*>("X\x07"), 1);
  std::vector<std::string> before;
  for (int r = 1; r <= 25; ++r) before.push_back(DisplayRowText(r - 1));
  Push({Esc});
  Run(1, false, "Title");
  // Row 25 is left out because the help line stays drawn there after the menu returns.
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(DisplayRowText(r - 1), before[r - 1]) << r;
  ConsoleInfo info;
  ConGetInfo(&info);
  EXPECT_EQ(info.left, 2);
  EXPECT_EQ(info.top, 3);
  EXPECT_EQ(info.right, 60);
  EXPECT_EQ(info.bottom, 20);
  EXPECT_EQ(info.attribute, 0x1E);
  EXPECT_EQ(info.cursorColumn, 4);
  EXPECT_EQ(info.cursorRow, 5);
  EXPECT_EQ(gWindowStack.count, 0);
}

TEST_F(MenuTest, NoHelpLineWhenStatusRowIsZero) {
  Push({Esc});
  // A status row of 0 means no help line is drawn at all.
  Run(0, false, "", 0);
  EXPECT_EQ(Row(25), "");
}

TEST_F(WidgetTest, HelpLinePadsAndEndsWithShadedBlock) {
  const char* lines[] = {"first", "\xB1 ESC=last menu \xB1 ENTER=Select"};
  ConGotoXY(7, 3);
  HelpLine(lines, 24, 1, 15, 1);
  std::string row = DisplayRowText(23);
  // The second line has 30 characters, padded with 49 blanks to 79 columns, and the shaded block
  // goes in column 80. The cursor is then put back where it was.
  EXPECT_EQ(row, std::string("\xB1 ESC=last menu \xB1 ENTER=Select") + std::string(49, ' ') + "\xB1");
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(AttrAt(c, 24), Attr(15, 1)) << c;
  EXPECT_EQ(ConWhereX(), 7);
  EXPECT_EQ(ConWhereY(), 3);
  // A line longer than 79 columns is cut to leave the block in column 80.
  std::string longLine(90, 'x');
  const char* longLines[] = {longLine.c_str()};
  HelpLine(longLines, 24, 0, 15, 1);
  EXPECT_EQ(DisplayRowText(23), std::string(79, 'x') + "\xB1");
}

struct BarCase {
  const char* name;
  int start;
  uint16_t key;
  int selected;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarMenuMoves : public WidgetTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarMenuMoves, StepsAndReturnsKey) {
  const BarCase& c = GetParam();
  const char* labels[] = {"Modem", "Line", "Options", kMenuEnd};
  const char* help[] = {"help modem", "help line", "help options"};
  int selected = c.start;
  KeyboardPush(c.key);
  // BarMenuStep reads one key, moves the selection and returns that key. Labels two blanks apart
  // start in columns 1, 8 and 14.
  EXPECT_EQ(BarMenuStep(0, labels, help, 1, 25, &selected, MenuColorsFromConfig()), c.key);
  EXPECT_EQ(selected, c.selected);
  EXPECT_EQ(Row(1), "Modem  Line  Options");
  const MenuColors m = MenuColorsFromConfig();
  int column[] = {1, 8, 14};
  EXPECT_EQ(AttrAt(column[c.selected], 1), Attr(m.highlightFg, m.highlightBg));
  EXPECT_EQ(AttrAt(column[(c.selected + 1) % 3], 1), Attr(m.textFg, m.textBg));
  EXPECT_EQ(Row(25).substr(0, 9), std::string(help[c.selected]).substr(0, 9));
}

// The selection wraps at both ends. A key that does not move it, such as Enter, is still returned.
INSTANTIATE_TEST_SUITE_P(Keys, BarMenuMoves,
                         ::testing::Values(BarCase{"RightSteps", 0, Right, 1}, BarCase{"RightWraps", 2, Right, 0},
                                           BarCase{"LeftWraps", 0, Left, 2}, BarCase{"LeftSteps", 2, Left, 1},
                                           BarCase{"Home", 2, Home, 0}, BarCase{"End", 0, End, 2},
                                           BarCase{"OtherKeyKeepsSelection", 1, Enter, 1}),
                         [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, MenuEdgesUseBorderColours) {
  ConWindow(30, 10, 40, 12);  // the edges ignore the console window
  // The top edge is drawn in half blocks in columns 3..7 of row 2, and the bottom edge on row 4,
  // both in the configured menu border colours.
  MenuEdgeTop(3, 7, 2);
  MenuEdgeBottom(3, 7, 4);
  EXPECT_EQ(Row(2), "  \xDF\xDF\xDF\xDF\xDF");
  EXPECT_EQ(Row(4), "  \xDC\xDC\xDC\xDC\xDC");
  const int16_t fg = gConfig.Colors.MenuBorderFg, bg = gConfig.Colors.MenuBorderBg;
  EXPECT_EQ(AttrAt(3, 2), Attr(fg, bg));
  EXPECT_EQ(AttrAt(7, 4), Attr(fg, bg));
}

}  // namespace
