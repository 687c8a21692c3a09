// The TTY emulation's handling of control bytes, and the emulation table.
#include <gtest/gtest.h>

#include <cstring>

#include "emulation/emulation.h"
#include "support/screen_fixture.h"

namespace {

// Each case writes "0123456789" on row 1, moves to startColumn (1-based), then feeds input. The
// expected cursor column and row are 1-based too.
struct TtyCase {
  const char* name;
  int startColumn;
  std::string input;
  std::string row1;  // first row afterwards
  int column, row;   // cursor afterwards
};

// gtest uses this to print a case by its name in failure messages.
void PrintTo(const TtyCase& c, std::ostream* os) { *os << c.name; }

class TtyControl : public ScreenTest, public ::testing::WithParamInterface<TtyCase> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EmuSelect(0);
  }
};

TEST_P(TtyControl, Acts) {
  const TtyCase& c = GetParam();
  VsGotoXY(1, 1);
  VsPutString("0123456789");
  VsGotoXY(c.startColumn, 1);
  // Both arguments get the same byte.
  for (char ch : c.input) EmuReceive(static_cast<uint8_t>(ch), static_cast<uint8_t>(ch));
  EXPECT_EQ(Row(1), c.row1);
  EXPECT_EQ(VsWhereX(), c.column);
  EXPECT_EQ(VsWhereY(), c.row);
}

// For TabAfterLastColumnIsAGlyph, 'x' fills column 80. The tab then lands as a glyph at row 2,
// column 1, which leaves the cursor at column 2. A vertical tab at column 11 is likewise stored as
// a glyph and moves the cursor to 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, TtyControl,
    ::testing::Values(TtyCase{"NulChangesNothing", 3, std::string(1, '\0'), "0123456789", 3, 1},
                      TtyCase{"TabFromColumn1GoesTo9", 1, "\t", "0123456789", 9, 1},
                      TtyCase{"TabFromColumn75GoesTo80", 75, "\t", "0123456789", 80, 1},
                      TtyCase{"TabAfterLastColumnIsAGlyph", 80, "x\t", "0123456789" + std::string(69, ' ') + "x", 2, 2},
                      TtyCase{"BackspaceErases", 4, "\b", "01 3456789", 3, 1},
                      TtyCase{"BackspaceAtColumn1WritesSpace", 1, "\b", " 123456789", 1, 1},
                      TtyCase{"CarriageReturnHomesColumn", 6, "\rAB", "AB23456789", 3, 1},
                      TtyCase{"VerticalTabIsAGlyph", 11, "\v", "0123456789\v", 12, 1},
                      TtyCase{"LineFeedMovesDown", 5, "\nx", "0123456789", 6, 2},
                      TtyCase{"FormFeedClearsAndHomes", 5, "\f", "", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

class TtyLines : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EmuSelect(0);
  }
  void Feed(const std::string& s) {
    for (char ch : s) EmuReceive(static_cast<uint8_t>(ch), static_cast<uint8_t>(ch));
  }
};

// The screen keeps all three blank rows, so "bye" is on row 6, but the scrollback holds the run of
// blank lines as a single empty line.
TEST_F(TtyLines, ReceivedTextBecomesScrollbackLines) {
  Feed("login: guest\r\nWelcome\r\n\r\n\r\n\r\nbye\r\n");
  EXPECT_EQ(ScrollbackLines(), (std::vector<std::string>{"login: guest", "Welcome", "", "bye"}));
  EXPECT_EQ(Row(1), "login: guest");
  EXPECT_EQ(Row(6), "bye");
}

TEST_F(TtyLines, OverwriteAfterCarriageReturnKeepsWhatTheScreenShows) {
  // The scrollback line is what the row shows after "xy" overwrote "ab", not the bytes in the
  // order they came.
  Feed("abc\rxy\n");
  EXPECT_EQ(ScrollbackLines(), (std::vector<std::string>{"xyc"}));
}

TEST_F(TtyLines, FeedStringShowsAndFlushes) {
  // DisplayRowText counts rows from 0.
  EmuFeedString("TERMINAL MODE\n\r");
  EXPECT_EQ(DisplayRowText(0).substr(0, 13), "TERMINAL MODE");
  EXPECT_FALSE(VsPending());
}

TEST(EmulationTable, NamesAndNext) {
  EXPECT_EQ(EmulationTable.count, 5);
  EXPECT_STREQ(EmulationTable.names[4], "0+ Avatar");
  gConfig.Options.Emulation = 4;
  char name[10];
  // Going past the last emulation (4) wraps to 0 and copies its name into the buffer.
  EmuNext(name);
  // The unary plus prints the value as a number.
  EXPECT_EQ(+gConfig.Options.Emulation, 0);
  EXPECT_STREQ(name, "TTY");
}

}  // namespace
