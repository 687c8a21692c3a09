// The ANSI-family emulations on the screen: for each row of bytes received,
// the screen text, attributes, cursor, bells and replies asked of the host.
// ANSI, OS2You and Avatar rows share one table so their differences sit side
// by side.
#include <gtest/gtest.h>

#include <cstring>

#include "support/emulation_fixture.h"

namespace {

// Numbers given to Select for the three emulations these tables cover.
constexpr int kAnsi = 1, kOs2You = 2, kAvatar = 4;
// Eighty characters, the digits repeated, so column n of a filled row holds digit (n-1) mod 10.
// Column 5 shows '4', which tells which columns an erase or a write reached.
const std::string kDigits = "01234567890123456789012345678901234567890123456789012345678901234567890123456789";
const std::string kEsc = "\x1b";

// A cell checked by glyph, taken from the row text, and by attribute.
struct Cell {
  int column, row;
  char ch;
  uint8_t attribute;
};

// One row of the tables. Cells, reply and bells default to empty, so most cases give only the rows
// and the cursor.
struct EmuCase {
  const char* name;
  int emulation;
  int column, row;  // cursor before; rows 1 to 3 hold "0123456789..." first
  std::string input;
  std::vector<std::pair<int, std::string>> rows;  // row number, text afterwards
  int cursorColumn, cursorRow;
  std::vector<Cell> cells = {};
  std::string reply = "";
  int bells = 0;
};

void PrintTo(const EmuCase& c, std::ostream* os) { *os << c.name; }

// Builds a string from byte values, so Avatar command codes and counts such as 0 or 200 go in
// without escapes; Bytes({25, 'A', 5}) is three bytes.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

class EmuTable : public EmulationTest, public ::testing::WithParamInterface<EmuCase> {};

TEST_P(EmuTable, Renders) {
  const EmuCase& c = GetParam();
  Select(c.emulation);
  // The digit rows are written through the screen directly, after Select, so no emulation parses
  // them.
  for (int row = 1; row <= 3; ++row) {
    VsGotoXY(1, row);
    VsPutString(kDigits.c_str());
  }
  VsGotoXY(c.column, c.row);
  Feed(c.input);
  // Expected texts leave off trailing blanks: after an erase from column 5, row 2 is "0123", and a
  // cleared row is "".
  for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(row), text) << "row " << row;
  EXPECT_EQ(VsWhereX(), c.cursorColumn);
  EXPECT_EQ(VsWhereY(), c.cursorRow);
  for (const Cell& cell : c.cells) {
    // substr(column - 1, 1) picks the glyph in that 1-based column of the row text.
    EXPECT_EQ(Row(cell.row).substr(cell.column - 1, 1), std::string(1, cell.ch)) << cell.column << "," << cell.row;
    EXPECT_EQ(+AttrAt(cell.column, cell.row), +cell.attribute) << cell.column << "," << cell.row;
  }
  // The reply holds what the emulation asked the host to send, such as a cursor report; bells
  // counts the rings the host was asked for.
  EXPECT_EQ(host.ReplyText(), c.reply);
  EXPECT_EQ(host.bells.size(), static_cast<size_t>(c.bells));
}

const std::string kRow = kDigits;
// Blank(5) + kRow.substr(5) describes a row whose first five columns were cleared and whose other
// columns were kept.
std::string Blank(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Some cases in numbers. "CupClampsToScreen" puts row 99 and the huge column at 24 and 80.
// "El12CountsOnlyLastByte" acts as 2K, since only the byte before K selects. "BlinkOnBlue" adds
// blink 0x80 and blue background 0x10 to 7, giving 0x97. "SequenceFillingBufferActs" is 29 bytes,
// the most the parser keeps, so the cursor moves to row 12. "CarriageReturnEndsSequence" writes
// the cut sequence as text from column 3, then CR returns to column 1 and X overwrites 'a'.
// "WrapOffOverwritesColumn80" leaves 'd' in column 80, with the cursor reading 81.
INSTANTIATE_TEST_SUITE_P(
    Ansi, EmuTable,
    ::testing::Values(
        // Cursor movement.
        EmuCase{"CupRowColumn", kAnsi, 1, 1, kEsc + "[5;10H", {}, 10, 5},
        EmuCase{"CupEmptyRowIsOne", kAnsi, 1, 1, kEsc + "[;10H", {}, 10, 1},
        EmuCase{"CupHome", kAnsi, 5, 5, kEsc + "[H", {}, 1, 1},
        EmuCase{"HvpLikeCup", kAnsi, 1, 1, kEsc + "[3;4f", {}, 4, 3},
        EmuCase{"CupClampsToScreen", kAnsi, 1, 1, kEsc + "[99;99999999999H", {}, 80, 24},
        EmuCase{"CuuCounts", kAnsi, 10, 10, kEsc + "[3A", {}, 10, 7},
        EmuCase{"CuuZeroIsOne", kAnsi, 10, 10, kEsc + "[0A" + kEsc + "[A", {}, 10, 8},
        EmuCase{"CudCounts", kAnsi, 10, 10, kEsc + "[2B", {}, 10, 12},
        EmuCase{"CufStopsAtColumn80", kAnsi, 10, 10, kEsc + "[5C" + kEsc + "[99C", {}, 80, 10},
        EmuCase{"CubCounts", kAnsi, 10, 10, kEsc + "[4D", {}, 6, 10},
        EmuCase{"CubPastLeftEdge", kAnsi, 10, 10, kEsc + "[40D", {}, 1, 10},
        EmuCase{"SaveAndRestoreCursor", kAnsi, 10, 5, kEsc + "[s" + kEsc + "[1;1Hab" + kEsc + "[uX",
                {{1, "ab23456789" + kRow.substr(10)}, {5, Blank(9) + "X"}}, 11, 5},
        // Erasing.
        EmuCase{"Ed2ClearsAndHomes", kAnsi, 5, 5, kEsc + "[2J", {{1, ""}, {2, ""}, {3, ""}}, 1, 1},
        EmuCase{"Ed0FromCursorDown", kAnsi, 5, 2, kEsc + "[J", {{1, kRow}, {2, "0123"}, {3, ""}}, 5, 2},
        EmuCase{"Ed1UpToCursor", kAnsi, 5, 2, kEsc + "[1J", {{1, ""}, {2, Blank(5) + kRow.substr(5)}, {3, kRow}}, 5,
                2},
        EmuCase{"El0ToLineEnd", kAnsi, 5, 2, kEsc + "[K", {{1, kRow}, {2, "0123"}, {3, kRow}}, 5, 2},
        EmuCase{"El1FromLineStart", kAnsi, 5, 2, kEsc + "[1K", {{2, Blank(5) + kRow.substr(5)}}, 5, 2},
        EmuCase{"El2WholeLine", kAnsi, 5, 2, kEsc + "[2K", {{1, kRow}, {2, ""}, {3, kRow}}, 5, 2},
        EmuCase{"El12CountsOnlyLastByte", kAnsi, 5, 2, kEsc + "[12K", {{2, ""}}, 5, 2},
        EmuCase{"El0AtLastColumnKeepsRowEnd", kAnsi, 80, 2, kEsc + "[K", {{2, kRow.substr(0, 79)}}, 80, 2},
        // Graphic rendition; the screen starts at 7 on 0.
        EmuCase{"BoldRed", kAnsi, 1, 5, kEsc + "[1;31mX", {}, 2, 5, {{1, 5, 'X', 0x0C}}},
        EmuCase{"BlinkOnBlue", kAnsi, 1, 5, kEsc + "[5;44mX", {}, 2, 5, {{1, 5, 'X', 0x97}}},
        EmuCase{"BrownOnGreen", kAnsi, 1, 5, kEsc + "[33;42mX", {}, 2, 5, {{1, 5, 'X', 0x26}}},
        EmuCase{"UnderlineIsLightGreen", kAnsi, 1, 5, kEsc + "[4mX", {}, 2, 5, {{1, 5, 'X', 0x0A}}},
        EmuCase{"BoldLeavesBrightColoursAlone", kAnsi, 1, 5, kEsc + "[1m" + kEsc + "[4mX", {}, 2, 5,
                {{1, 5, 'X', 0x0A}}},
        EmuCase{"ReverseClearsBold", kAnsi, 1, 5, kEsc + "[1;7mX", {}, 2, 5, {{1, 5, 'X', 0x70}}},
        EmuCase{"EmptySgrResets", kAnsi, 1, 5, kEsc + "[1;5;31;44mA" + kEsc + "[mB", {}, 3, 5,
                {{1, 5, 'A', 0x9C}, {2, 5, 'B', 0x07}}},
        EmuCase{"UnknownSgrKeepsState", kAnsi, 1, 5, kEsc + "[32;99;38mX", {}, 2, 5, {{1, 5, 'X', 0x02}}},
        // Modes and reports.
        EmuCase{"WrapOffOverwritesColumn80", kAnsi, 79, 1, kEsc + "[?7labcd", {{1, kRow.substr(0, 78) + "ad"}, {2, kRow}},
                81, 1},
        EmuCase{"WrapOnAgain", kAnsi, 79, 5, kEsc + "[?7l" + kEsc + "[?7habcd", {{5, Blank(78) + "ab"}, {6, "cd"}}, 3, 6},
        EmuCase{"OtherModesIgnored", kAnsi, 1, 5, kEsc + "[?25l" + kEsc + "[4h", {{5, ""}}, 1, 5},
        EmuCase{"CursorReport", kAnsi, 7, 3, kEsc + "[6n", {{3, kRow}}, 7, 3, {}, "\x1b[3;7R"},
        EmuCase{"OtherReportsIgnored", kAnsi, 7, 3, kEsc + "[5n", {{3, kRow}}, 7, 3},
        // What is not acted on.
        EmuCase{"UnsupportedShownAsText", kAnsi, 1, 5, kEsc + "[1;2r", {{5, "\x1b[1;2r"}}, 7, 5},
        EmuCase{"NonBracketSequenceSwallowsFinal", kAnsi, 1, 5, kEsc + "7Hello", {{5, "ello"}}, 5, 5},
        EmuCase{"CarriageReturnEndsSequence", kAnsi, 1, 5, "ab" + kEsc + "[12\rX", {{5, "Xb\x1b[12"}}, 2, 5},
        EmuCase{"SpaceEndsSequence", kAnsi, 1, 5, kEsc + "[5 x", {{5, "\x1b[5 x"}}, 6, 5},
        EmuCase{"OverlongSequenceDropped", kAnsi, 1, 5, kEsc + "[" + std::string(40, '1') + "mok", {{5, "ok"}}, 3, 5,
                {{1, 5, 'o', 0x07}}},
        EmuCase{"OverlongDropsUpToItsEnd", kAnsi, 1, 5, kEsc + std::string(35, ';') + "AB", {{5, "B"}}, 2, 5},
        EmuCase{"SequenceFillingBufferActs", kAnsi, 1, 1, kEsc + "[" + std::string(24, '0') + "12H", {}, 1, 12},
        // Text bytes.
        EmuCase{"TabToNextStop", kAnsi, 1, 5, "\tx", {{5, Blank(8) + "x"}}, 10, 5},
        EmuCase{"TabWithoutStopStays", kAnsi, 80, 5, "\t", {{5, ""}}, 80, 5},
        EmuCase{"BackspaceErases", kAnsi, 4, 1, "\b", {{1, "01 " + kRow.substr(3)}}, 3, 1},
        EmuCase{"BellRings", kAnsi, 1, 5, "\a\a", {{5, ""}}, 1, 5, {}, "", 2},
        EmuCase{"NulIgnored", kAnsi, 3, 1, std::string(1, '\0'), {{1, kRow}}, 3, 1},
        EmuCase{"FormFeedClears", kAnsi, 5, 2, "\f", {{1, ""}, {2, ""}}, 1, 1},
        EmuCase{"VerticalTabIsGlyph", kAnsi, 1, 5, "\v", {{5, "\v"}}, 2, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// OS2You shares ANSI's moves and colours but differs in two places. Its cursor report leaves out
// the '[', so row 2, column 3 sends ESC "2;3R". Underline gives light blue 0x09 where ANSI gives
// light green 0x0A.
INSTANTIATE_TEST_SUITE_P(
    Os2You, EmuTable,
    ::testing::Values(EmuCase{"CursorReportWithoutBracket", kOs2You, 3, 2, kEsc + "[6n", {}, 3, 2, {}, "\x1b" "2;3R"},
                      EmuCase{"CursorReportRow3Column7", kOs2You, 7, 3, kEsc + "[6n", {}, 7, 3, {}, "\x1b" "3;7R"},
                      EmuCase{"UnderlineIsLightBlue", kOs2You, 1, 5, kEsc + "[4mX", {}, 2, 5, {{1, 5, 'X', 0x09}}},
                      EmuCase{"BoldRedAsAnsi", kOs2You, 1, 5, kEsc + "[1;31mX", {}, 2, 5, {{1, 5, 'X', 0x0C}}},
                      EmuCase{"CupAsAnsi", kOs2You, 1, 1, kEsc + "[5;10H", {}, 10, 5},
                      EmuCase{"UnsupportedShownAsText", kOs2You, 1, 5, kEsc + "[2r", {{5, "\x1b[2r"}}, 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Avatar commands follow byte 22, and 25 alone repeats a character; the cases trace the arguments.
// {22, 8, 10, 20} puts the cursor at row 10, column 20. Clear area {22, 12, 0x1F, 2, 3} from
// column 2 blanks 2 rows of 3 columns in 0x1F, while the X after it keeps 0x07. A fill of 9
// columns from column 78 stops at 80. Commands 3, 4, 5 and 6 move up, down, left and right, taking
// 10,10 to column 11, row 9. A 25 inside an ANSI sequence is collected, not repeated.
INSTANTIATE_TEST_SUITE_P(
    Avatar, EmuTable,
    ::testing::Values(
        EmuCase{"CharRepeat", kAvatar, 1, 5, Bytes({25, 'A', 5}), {{5, "AAAAA"}}, 6, 5},
        EmuCase{"CharRepeatZeroTimes", kAvatar, 1, 5, Bytes({25, 'A', 0, 'B'}), {{5, "B"}}, 2, 5},
        EmuCase{"Position", kAvatar, 1, 1, Bytes({22, 8, 10, 20}), {}, 20, 10},
        EmuCase{"PatternRepeat", kAvatar, 1, 5, Bytes({22, 25, 2, '-', '=', 3}), {{5, "-=-=-="}}, 7, 5},
        EmuCase{"PatternLengthZeroWaits", kAvatar, 1, 5, Bytes({22, 25, 0, 2, 'a', 'b', 2}), {{5, "abab"}}, 5, 5},
        EmuCase{"PatternHoldsCommands", kAvatar, 1, 5, Bytes({22, 25, 3, 25, '*', 4, 2}), {{5, "********"}}, 9, 5},
        EmuCase{"PatternInPatternNotReplayed", kAvatar, 1, 5,
                Bytes({22, 25, 5, 22, 25, 1, 'x', 200, 200, 'o', 'k'}), {{5, "ok"}}, 3, 5},
        EmuCase{"AttributeDropsBlink", kAvatar, 1, 5, Bytes({22, 1, 0x9E, 'X'}), {}, 2, 5, {{1, 5, 'X', 0x1E}}},
        EmuCase{"BlinkOn", kAvatar, 1, 5, Bytes({22, 1, 0x9E, 22, 2, 'X'}), {}, 2, 5, {{1, 5, 'X', 0x9E}}},
        EmuCase{"CursorUpDownLeftRight", kAvatar, 10, 10, Bytes({22, 3, 22, 3, 22, 4, 22, 5, 22, 6, 22, 6}), {}, 11,
                9},
        EmuCase{"ClearToLineEnd", kAvatar, 5, 2, Bytes({22, 7}), {{1, kRow}, {2, "0123"}, {3, kRow}}, 5, 2},
        EmuCase{"ClearArea", kAvatar, 2, 1, Bytes({22, 12, 0x1F, 2, 3, 'X'}),
                {{1, "0X  456789" + kRow.substr(10)}, {2, "0   456789" + kRow.substr(10)}, {3, kRow}}, 3, 1,
                {{2, 1, 'X', 0x07}, {3, 1, ' ', 0x1F}, {4, 2, ' ', 0x1F}, {5, 2, '4', 0x07}}},
        EmuCase{"FillAreaClipsAtColumn80", kAvatar, 78, 2, Bytes({22, 13, 0x4E, '#', 2, 9}),
                {{2, kRow.substr(0, 77) + "###"}, {3, kRow.substr(0, 77) + "###"}, {4, ""}}, 78, 2, {{80, 3, '#', 0x4E}}},
        EmuCase{"DeleteChar", kAvatar, 1, 1, Bytes({22, 14}), {{1, kRow.substr(1)}}, 1, 1},
        EmuCase{"ScrollCommandsReadAndIgnored", kAvatar, 1, 5, Bytes({22, 10, 1, 0, 0, 0, 0, 22, 11, 2, 1, 1, 24, 80, 'X'}),
                {{5, "X"}}, 2, 5},
        EmuCase{"UnknownCommandEnds", kAvatar, 1, 5, Bytes({22, 99, 'X'}), {{5, "X"}}, 2, 5},
        EmuCase{"TabWritesNothing", kAvatar, 70, 1, "\t", {{1, kRow}}, 73, 1},
        EmuCase{"AnsiClear", kAvatar, 5, 5, kEsc + "[2J", {{1, ""}, {2, ""}}, 1, 1},
        EmuCase{"AnsiColours", kAvatar, 1, 5, kEsc + "[1;31mX", {}, 2, 5, {{1, 5, 'X', 0x0C}}},
        EmuCase{"AnsiCursorReport", kAvatar, 7, 3, kEsc + "[6n", {}, 7, 3, {}, "\x1b[3;7R"},
        EmuCase{"CommandBytesInsideAnsiAreCollected", kAvatar, 1, 5, kEsc + "[" + Bytes({25}) + "1rx",
                {{5, "\x1b[\x19" "1rx"}}, 7, 5},
        EmuCase{"Bell", kAvatar, 1, 5, "\a", {}, 1, 5, {}, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With 14 on 1 configured, a reset brings ANSI and Avatar back to 0x1E, while OS2You gives 0x07.
TEST_F(EmulationTest, ResetRenditionUsesConfiguredColoursOnlyInAnsi) {
  gConfig.Colors.TerminalFg = 14;
  gConfig.Colors.TerminalBg = 1;
  struct {
    int emulation;
    uint8_t attribute;
  } cases[] = {{kAnsi, 0x1E}, {kOs2You, 0x07}, {kAvatar, 0x1E}};
  for (const auto& c : cases) {
    Select(c.emulation);
    VsGotoXY(1, 1);
    Feed(kEsc + "[31;42m" + kEsc + "[0mX");
    EXPECT_EQ(+AttrAt(1, 1), +c.attribute) << "emulation " << c.emulation;
  }
}

// ANSI's bold blue (0x09) stays in place while OS2You sets green in its own state. Avatar then
// adds blink to ANSI's state, 0x80 | 0x09 = 0x89, and OS2You's bold turns its green 0x02 into
// 0x0A.
TEST_F(EmulationTest, RenditionPersistsAcrossSwitchesAndAvatarSharesAnsis) {
  Select(kAnsi);
  Feed(kEsc + "[1;34m");
  Select(kOs2You);
  Feed(kEsc + "[32m");  // its own state
  Select(kAvatar);
  Feed(kEsc + "[5mA");  // continues ANSI's bold blue
  EXPECT_EQ(+AttrAt(1, 1), 0x89);
  Select(kOs2You);
  Feed(kEsc + "[1mB");
  EXPECT_EQ(+AttrAt(2, 1), 0x0A);
}

// Through the program's own host: the report goes out on the line, paced.
TEST_F(EmulationTest, RepliesArePacedTenMillisecondsACharacter) {
  OpenLine();
  // Clearing here leaves only the pauses of the reply: eight bytes in ESC[10;12R, and eight pauses
  // of 10.
  pauses.clear();
  Select(kAnsi);
  VsGotoXY(12, 10);
  Feed(kEsc + "[6n");
  EXPECT_EQ(Sent(), "\x1b[10;12R");
  EXPECT_EQ(pauses, std::vector<int>(8, 10));
}

// The line builder follows what is received: cursor moves end or clear the
// line being built.
TEST_F(EmulationTest, LinesForTheScrollback) {
  // Cases in numbers: 100 w's with wrap off leave one 80-character line, and in Avatar neither the
  // repeated z's nor a backspace change the line being built.
  struct {
    const char* name;
    int emulation;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"ClearScreenEndsPartialLine", kAnsi, "partial" + kEsc + "[2Jnext\r\n", {"partial", "next"}},
      {"CursorUpDropsPartialLine", kAnsi, "draft" + kEsc + "[Ax\r\n", {"x"}},
      {"EraseLineDropsPartialLine", kAnsi, "abc" + kEsc + "[2Kxy\r\n", {"xy"}},
      {"PositionEndsLine", kAnsi, "one" + kEsc + "[5;1Htwo\r\n", {"one", "two"}},
      {"BackspaceTellsLineBuilder", kAnsi, "abc\bX\r\n", {"abX"}},
      {"WrapOffKeepsEightyColumns", kAnsi, kEsc + "[?7l" + std::string(100, 'w') + "\r\n", {std::string(80, 'w')}},
      {"AvatarRepeatNotCaptured", kAvatar, "a" + Bytes({25, 'z', 3}) + "b\r\n", {"ab"}},
      {"AvatarBackspaceLeavesLine", kAvatar, "abc\b\r\n", {"abc"}},
  };
  for (const auto& c : cases) {
    // SetUp per case restarts the fixture, so no line of an earlier case shows in ScrollbackLines.
    SetUp();
    Select(c.emulation);
    Feed(c.input);
    EXPECT_EQ(ScrollbackLines(), c.lines) << c.name;
  }
}

}  // namespace
