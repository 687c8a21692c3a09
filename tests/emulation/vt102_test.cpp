// The VT-102 emulation on the virtual screen: character sets, regions,
// origin mode, erasing, modes, tab stops, saved cursor, VT52 positioning and
// renditions, each as input bytes and the screen that results.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "emulation/emulation.h"
#include "emulation/vt102.h"
#include "support/screen_fixture.h"
#include "support/temp_dir.h"

namespace {

// Runs each test in its own directory, so VT102.EMU starts absent and the one
// written when the emulation ends stays out of the way.
class Vt102Test : public ScreenTest {
 protected:
  // The directory changes before EmuSelect(3), and TearDown deselects with EmuSelect(0) before
  // changing back, so the emulation both starts and ends inside the temporary directory.
  void SetUp() override {
    ScreenTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    EmuSelect(3);
  }
  void TearDown() override {
    EmuSelect(0);
    cd_.reset();
    ScreenTest::TearDown();
  }
  // Each byte is passed as both arguments of EmuReceive, one call per byte.
  static void Feed(const std::string& s) {
    for (char c : s) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }
  // Declared before cd_, so it is destroyed after cd_ and the directory still exists while the
  // working directory is restored.
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

// One row as ESC # 8 leaves it: 80 E's.
const std::string kEs(80, 'E');
// Puts 1 to 5 on rows 1 to 5 and leaves the cursor on row 5, just after the 5.
const std::string kFiveRows = "1\r\n2\r\n3\r\n4\r\n5";

// Only the listed rows are checked. Cursor positions are 1-based, and column 81 can occur: after a
// character lands in column 80 the cursor reports 81, as in AutowrapOff.
struct ScreenCase {
  const char* name;
  std::string input;
  std::vector<std::pair<int, std::string>> rows;  // row number, its text
  int column, row;                                // cursor (VsWhereX, VsWhereY)
};
// Lets gtest name a failing case by its name instead of printing its raw escape bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class Vt102Screen : public Vt102Test, public ::testing::WithParamInterface<ScreenCase> {};

// Runs one case on a freshly selected VT-102: feeds its bytes, compares each listed row, then
// checks the cursor.
TEST_P(Vt102Screen, Shows) {
  const ScreenCase& c = GetParam();
  Feed(c.input);
  for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(row), text) << "row " << row;
  EXPECT_EQ(VsWhereX(), c.column);
  EXPECT_EQ(VsWhereY(), c.row);
}

// Each glyph takes one cell, so seven glyphs from column 1 leave the cursor at 8. ESC (B switches
// G0 back, so the last q prints as itself.
INSTANTIATE_TEST_SUITE_P(
    CharacterSets, Vt102Screen,
    ::testing::Values(
        ScreenCase{"G0LineDrawing", "\x1B(0lqkxmj\x1B(Bq", {{1, "\xDA\xC4\xBF\xB3\xC0\xD9q"}}, 8, 1},
        ScreenCase{"ShiftOutSelectsG1", "q\x0Eq\x0Fq", {{1, "q\xC4q"}}, 4, 1},
        ScreenCase{"G1SetToAscii", "\x1B)B\x0Eq\x0F", {{1, "q"}}, 2, 1},
        // The blank and the CR and LF symbols take their cell like any glyph.
        ScreenCase{"BlankGlyphsTakeTheirCells", "\x1B(0_de\x1B(Ba", {{1, "   a"}}, 5, 1},
        ScreenCase{"BlankGlyphsInVt52Graphics", "\x1B[?2l\x1B" "Fx_y\x1BGz", {{1, "\xB3 \xF3z"}}, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// In IndexAtRegionBottomScrollsRegion, region rows 2 to 4 hold 2, 3 and 4; ESC D on row 4 shifts
// them up to 3, 4 and a blank, while rows 1 and 5 stay. In origin mode VsWhereY counts from the
// region top: row 30 is clamped to screen row 20 and reported as 20 - 5 + 1 = 16.
INSTANTIATE_TEST_SUITE_P(
    RegionsAndOrigin, Vt102Screen,
    ::testing::Values(
        ScreenCase{"IndexAtRegionBottomScrollsRegion",
                   kFiveRows + "\x1B[2;4r\x1B[4;1H\x1B" "D",
                   {{1, "1"}, {2, "3"}, {3, "4"}, {4, ""}, {5, "5"}}, 1, 4},
        ScreenCase{"ReverseIndexAtRegionTopScrollsRegion",
                   kFiveRows + "\x1B[2;4r\x1B[2;1H\x1BM",
                   {{1, "1"}, {2, ""}, {3, "2"}, {4, "3"}, {5, "5"}}, 1, 2},
        ScreenCase{"ReverseIndexInsideRegionMovesUp", kFiveRows + "\x1B[2;4r\x1B[3;1H\x1BMx",
                   {{2, "x"}, {3, "3"}}, 2, 2},
        ScreenCase{"ReverseIndexAtRow1ScrollsScreen", "\x1B[24;1Hlast\x1B[1;1Htop\x1BM",
                   {{1, ""}, {2, "top"}, {24, ""}}, 4, 1},
        ScreenCase{"NextLine", "ab\x1B" "Ec", {{1, "ab"}, {2, "c"}}, 2, 2},
        ScreenCase{"LineFeedAtRegionBottomScrollsRegion", kFiveRows + "\x1B[1;3r\x1B[3;1H\nx",
                   {{1, "2"}, {2, "3"}, {3, "x"}, {4, "4"}}, 2, 3},
        ScreenCase{"RegionHomesCursor", "ab\x1B[1;24r", {{1, "ab"}}, 1, 1},
        ScreenCase{"InvertedRegionChangesNothing", "ab\x1B[24;1r", {{1, "ab"}}, 3, 1},
        // A region without numbers is the whole screen again, whatever was set.
        ScreenCase{"EmptyRegionIsWholeScreen", kFiveRows + "\x1B[2;4r\x1B[r\x1B[24;1H\n",
                   {{1, "2"}, {4, "5"}, {23, ""}}, 1, 24},
        ScreenCase{"RegionWithoutNumbersHomesCursor", "ab\x1B[2;4r\x1B[3;3H\x1B[r", {{1, "ab"}}, 1, 1},
        ScreenCase{"MissingBottomIsScreenBottom", kFiveRows + "\x1B[2;4r\x1B[3r\x1B[24;1H\n",
                   {{2, "2"}, {3, "4"}, {4, "5"}}, 1, 24},
        ScreenCase{"OriginModeCupIsRelative", "\x1B[5;20r\x1B[?6h\x1B[1;1HX", {{1, ""}, {5, "X"}}, 2, 1},
        ScreenCase{"OriginModeCupStaysInRegion", "\x1B[5;20r\x1B[?6h\x1B[30;2HY", {{20, " Y"}, {24, ""}}, 3, 16},
        ScreenCase{"OriginModeOffIsAbsolute", "\x1B[5;20r\x1B[?6h\x1B[?6l\x1B[2;1HZ", {{2, "Z"}}, 2, 2},
        ScreenCase{"ScreenAlignmentFillsE", "\x1B#8", {{1, kEs}, {12, kEs}, {24, kEs}}, 81, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// RelativeMoves traces from 10;10: three up to row 7, two left to column 8, five right to 13, then
// down, up and down ends on row 8. In ControlBytesActInsideASequence the CR and LF act as they
// arrive, then 2;5H completes and puts Q in row 2, column 5. In InsertAndDeleteChars, deleting two
// characters at column 2 leaves adef, and one inserted blank gives "a def".
INSTANTIATE_TEST_SUITE_P(
    CursorAndErase, Vt102Screen,
    ::testing::Values(
        ScreenCase{"RelativeMoves", "\x1B[10;10H\x1B[3A\x1B[2D\x1B[5C\x1B[B\x1B[A\x1B[B", {}, 13, 8},
        ScreenCase{"CupDefaultsToHome", "abc\x1B[H", {}, 1, 1},
        ScreenCase{"EraseBelow", "\x1B#8\x1B[2;3H\x1B[J", {{1, kEs}, {2, "EE"}, {3, ""}, {24, ""}}, 3, 2},
        ScreenCase{"EraseAbove", "\x1B#8\x1B[2;3H\x1B[1J", {{1, ""}, {2, "   " + kEs.substr(3)}, {3, kEs}}, 3, 2},
        ScreenCase{"EraseAllHomes", "\x1B#8\x1B[5;5H\x1B[2J", {{1, ""}, {5, ""}}, 1, 1},
        ScreenCase{"EraseLineRight", "abcdef\x1B[3D\x1B[K", {{1, "abc"}}, 4, 1},
        ScreenCase{"EraseLineLeft", "abcdef\x1B[3D\x1B[1K", {{1, "    ef"}}, 4, 1},
        ScreenCase{"EraseWholeLine", "abcdef\x1B[3D\x1B[2K", {{1, ""}}, 4, 1},
        ScreenCase{"EraseBelowInRegionReachesScreenEnd", "\x1B#8\x1B[5;10r\x1B[?6h\x1B[2;1H\x1B[J",
                   {{5, kEs}, {6, ""}, {24, ""}}, 1, 2},
        ScreenCase{"InsertAndDeleteChars", "abcdef\x1B[1;2H\x1B[2P\x1B[1@", {{1, "a def"}}, 2, 1},
        ScreenCase{"InsertAndDeleteLines", kFiveRows + "\x1B[2;1H\x1B[2M\x1B[L", {{1, "1"}, {2, ""}, {3, "4"}}, 1,
                   2},
        ScreenCase{"ControlBytesActInsideASequence", "xyz\x1B[2\r;5\nHQ", {{1, "xyz"}, {2, "    Q"}}, 6, 2},
        ScreenCase{"OverlongSequenceIsDropped", "\x1B[" + std::string(40, '1') + "mX", {{1, "X"}}, 2, 1},
        ScreenCase{"UnknownSequencesAreIgnored", "A\x1B[5zB\x1BZC\x1B[?99hD", {{1, "ABCD"}}, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the screen follows what the terminal does with bytes the tables
// above do not name.
INSTANTIATE_TEST_SUITE_P(
    TerminalDetails, Vt102Screen,
    ::testing::Values(
        ScreenCase{"DelIsIgnored", "a\x7F" "b", {{1, "ab"}}, 3, 1},
        ScreenCase{"DelInsideASequenceIsIgnored", "\x1B[2\x7F;5Hx\x1B\x7F" "Ey", {{2, "    x"}, {3, "y"}}, 2, 3},
        ScreenCase{"DelInVt52Position", "\x1B[?2l\x1BY\x7F\x22\x7F\x25X", {{3, "     X"}}, 7, 3},
        // Selectors other than 1 and 2 erase from the cursor to the end.
        ScreenCase{"EraseDisplaySelector3ErasesBelow", "\x1B#8\x1B[2;3H\x1B[3J", {{1, kEs}, {2, "EE"}, {3, ""}}, 3,
                   2},
        ScreenCase{"EraseLineSelector5ErasesRight", "abcdef\x1B[3D\x1B[5K", {{1, "abc"}}, 4, 1},
        ScreenCase{"EraseLinePrivateSelector", "abcdef\x1B[3D\x1B[?K", {{1, "abc"}}, 4, 1},
        // The column switch keeps 80 columns but clears and homes.
        ScreenCase{"ColumnSwitchTo132Clears", "\x1B#8\x1B[5;5H\x1B[?3hx", {{1, "x"}, {5, ""}, {24, ""}}, 2, 1},
        ScreenCase{"ColumnSwitchTo80Clears", "\x1B#8\x1B[5;5H\x1B[?3lx", {{1, "x"}, {5, ""}, {24, ""}}, 2, 1},
        ScreenCase{"ColumnSwitchHomesInOriginMode", "\x1B#8\x1B[5;10r\x1B[?6h\x1B[3;3H\x1B[?3lx",
                   {{1, ""}, {5, "x"}, {7, ""}}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A private ?4 still turns insert mode on, while ?2004 and ?1004 leave it as it is. Without
// newline mode a line feed keeps the column, so cd starts in column 3. With autowrap off the b
// overwrites column 80 and the cursor stays at 81.
INSTANTIATE_TEST_SUITE_P(
    Modes, Vt102Screen,
    ::testing::Values(
        ScreenCase{"InsertMode", "abc\r\x1B[4hX\x1B[4lY", {{1, "XYbc"}}, 3, 1},
        ScreenCase{"InsertModeLooksAtLastByteOnly", "abc\r\x1B[?4hX", {{1, "Xabc"}}, 2, 1},
        // Private modes whose number merely ends in 4 (bracketed paste, which
        // shells turn on at every prompt) leave insert mode alone.
        ScreenCase{"BracketedPasteIsNotInsertMode", "abc\r\x1B[?2004hXY", {{1, "XYc"}}, 3, 1},
        ScreenCase{"FocusReportsOffKeepInsertMode", "abc\r\x1B[4h\x1B[?1004lX", {{1, "Xabc"}}, 2, 1},
        ScreenCase{"InsertModeAmongOtherModes", "abc\r\x1B[20;4hX", {{1, "Xabc"}}, 2, 1},
        ScreenCase{"AutowrapOn", "\x1B[?7h" + std::string(80, 'a') + "b", {{2, "b"}}, 2, 2},
        ScreenCase{"AutowrapOff", "\x1B[?7l" + std::string(80, 'a') + "b", {{1, std::string(79, 'a') + "b"}, {2, ""}},
                   81, 1},
        ScreenCase{"NewlineMode", "\x1B[20hab\ncd", {{2, "cd"}}, 3, 2},
        ScreenCase{"LineFeedWithoutNewlineMode", "ab\ncd", {{2, "  cd"}}, 5, 2},
        ScreenCase{"FormFeedIsALineFeed", "ab\x0C" "c", {{1, "ab"}, {2, "  c"}}, 4, 2},
        ScreenCase{"SaveAndRestoreCursor", "\x1B[5;10H\x1B" "7\x1B[1;1Hx\x1B" "8y", {{1, "x"}, {5, "         y"}}, 11,
                   5},
        ScreenCase{"RestoreBringsBackCharacterSet", "\x1B(0\x1B" "7\x1B(B\x1B" "8q", {{1, "\xC4"}}, 2, 1},
        ScreenCase{"CsiSaveAndRestore", "\x1B[3;4H\x1B[s\x1B[9;9H\x1B[uz", {{3, "   z"}}, 5, 3},
        ScreenCase{"FullReset", "\x1B[5;9r\x1B[?6h\x1B#8\x1B" "c\x1B[20;1Hx", {{1, ""}, {20, "x"}}, 2, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Default stops fall every eight columns, at 9 and 17 here. From column 75 a tab reaches the stop
// at 80, but after ESC c there is none to the right and the cursor stays at 75. ESC [0g clears the
// stop at 9, so the next tab reaches 17, while ESC [g leaves it in place.
INSTANTIATE_TEST_SUITE_P(
    TabStops, Vt102Screen,
    ::testing::Values(ScreenCase{"DefaultStops", "\tA\tB", {{1, "        A       B"}}, 18, 1},
                      ScreenCase{"LastStopIsColumn80", "\x1B[1;75H\tZ", {{1, std::string(79, ' ') + "Z"}}, 81, 1},
                      ScreenCase{"NoStopToTheRight", "\x1B[1;80H\tZ", {{1, std::string(79, ' ') + "Z"}}, 81, 1},
                      ScreenCase{"ClearAll", "\x1B[3g\tA", {{1, "A"}}, 2, 1},
                      ScreenCase{"ClearAtCursor", "\t\x1B[0g\r\tA", {{1, std::string(16, ' ') + "A"}}, 18, 1},
                      ScreenCase{"ClearWithoutParameterDoesNothing", "\t\x1B[g\r\tA", {{1, "        A"}}, 10, 1},
                      ScreenCase{"SetStop", "\x1B[1;5H\x1BH\r\tA", {{1, "    A"}}, 6, 1},
                      ScreenCase{"ResetKeepsNoStopAt80", "\x1B" "c\x1B[1;75H\tZ", {{1, std::string(74, ' ') + "Z"}},
                                 76, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ESC [?2l enters VT52 mode. Position bytes count from 32, so a space means row or column 1, and
// the bytes 0x22 and 0x25 give row 3, column 6. In CursorMoves, %% puts the cursor at row 6,
// column 6; two ups, a right, a down and two lefts leave it at row 5, column 5.
INSTANTIATE_TEST_SUITE_P(
    Vt52, Vt102Screen,
    ::testing::Values(
        ScreenCase{"PositionHomes", "\x1B[?2lab\x1BY  X", {{1, "Xb"}}, 2, 1},
        ScreenCase{"Position", "\x1B[?2l\x1BY\x22\x25X", {{3, "     X"}}, 7, 3},
        ScreenCase{"CursorMoves", "\x1B[?2l\x1BY%%\x1B" "A\x1B" "A\x1B" "C\x1B" "B\x1B" "D\x1B" "DQ", {{5, "    Q"}}, 6,
                   5},
        ScreenCase{"CommandDoesNotSwallowNextByte", "\x1B[?2l\x1B" "Cab", {{1, " ab"}}, 4, 1},
        ScreenCase{"Graphics", "\x1B[?2l\x1B" "Fq\x1BGq\x0Eq", {{1, "\xC4qq"}}, 4, 1},
        ScreenCase{"EraseToEnd", "\x1B#8\x1B[?2l\x1BY!\"\x1BJ", {{1, kEs}, {2, "EE"}, {3, ""}}, 3, 2},
        ScreenCase{"LeaveWithEscLess", "\x1B[?2l\x1B<\x1B[2;2HZ", {{2, " Z"}}, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Expected attribute bytes for row 1, one per column from column 1; columns beyond the list are
// not checked.
struct AttrCase {
  const char* name;
  std::string input;
  std::vector<uint8_t> attributes;  // of columns 1, 2, ... of row 1
};
void PrintTo(const AttrCase& c, std::ostream* os) { *os << c.name; }

class Vt102Attributes : public Vt102Test, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(Vt102Attributes, Written) {
  const AttrCase& c = GetParam();
  Feed(c.input);
  // The unary plus makes failures print the bytes as numbers rather than as characters.
  for (size_t i = 0; i < c.attributes.size(); ++i)
    EXPECT_EQ(+AttrAt(static_cast<int>(i) + 1, 1), +c.attributes[i]) << "column " << i + 1;
}

// SavedAttributeRestored shows ESC 7 saving the reverse rendition and ESC 8 bringing it back after
// ESC [0m cleared it. AnsiColourOrder shows that the stored values differ from the ANSI colour
// numbers: 31 is stored as 0x04.
INSTANTIATE_TEST_SUITE_P(
    Renditions, Vt102Attributes,
    ::testing::Values(
        AttrCase{"SettingColours", "\x1B[1mB\x1B[0mN\x1B[7mR\x1B[4mU\x1B[mP", {0x0F, 0x07, 0x70, 0x0A, 0x07}},
        AttrCase{"AnsiColourOrder", "\x1B[31mr\x1B[34;42mb\x1B[37;40mw", {0x04, 0x21, 0x07}},
        AttrCase{"BoldWinsOverColour", "\x1B[32;1mG\x1B[0;1;5mH", {0x0F, 0x8F}},
        AttrCase{"BlinkAddsSixteen", "\x1B[5;31mX\x1B[44mY", {0x84, 0x94}},
        AttrCase{"ReverseScreenMode", "\x1B[?5hR\x1B[?5lN", {0x70, 0x07}},
        AttrCase{"SavedAttributeRestored", "\x1B[7m\x1B" "7\x1B[0m\x1B" "8R", {0x70}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vt102Test, LinesFollowTheCursor) {
  // A cursor position drops the partial line ("y").
  Feed("a\tb\r\nshell$ ls\r\n\x1B[5;1Hx\r\n\x1B[1;1Hy\x1B[2;1H\r\n");
  // The tab is kept as spaces and each CR LF ends a line; the final CR LF on row 2 adds an empty
  // line. The y is lost because the cursor moved away before its line ended.
  EXPECT_EQ(ScrollbackLines(), (std::vector<std::string>{"a       b", "shell$ ls", "x", ""}));
}

// A new start of VT-102, or another emulation after it, finds the whole
// screen scrolling: no region or origin mode is left on the screen.
TEST_F(Vt102Test, NextEmulationFindsNoRegion) {
  // Each round sets region 5 to 10 with origin mode and switches emulation. It then checks that
  // row 20 is absolute and that a line feed on row 24 scrolls the whole screen, moving x from row
  // 20 to 19. VsClear and EmuSelect(3) restore the starting state for the next round.
  for (int next : {3, 1, 4}) {
    SCOPED_TRACE(next);
    Feed("\x1B[5;10r\x1B[?6h");
    EmuSelect(next);
    Feed("\x1B[20;1Hx");
    EXPECT_EQ(Row(20), "x");
    EXPECT_EQ(VsWhereY(), 20);
    Feed("\x1B[24;1H\ny");
    EXPECT_EQ(Row(19), "x");  // the line feed scrolled the whole screen
    VsClear();
    EmuSelect(3);
  }
}

// Writing abc leaves the cursor at column 4. The first backspace only moves it to 3; the one after
// destructiveBs is set moves it to 2 and blanks the b.
TEST_F(Vt102Test, BackspaceDestroysOnlyWhenSet) {
  Feed("abc\b");
  EXPECT_EQ(Row(1), "abc");
  EXPECT_EQ(VsWhereX(), 3);
  gVt102Settings.destructiveBs = 1;
  Feed("\b");
  EXPECT_EQ(Row(1), "a c");
  EXPECT_EQ(VsWhereX(), 2);
}

}  // namespace
