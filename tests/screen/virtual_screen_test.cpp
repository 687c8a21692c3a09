// Cursor movement, wrapping, scrolling and regions of the virtual screen.
#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace {

// Each case gives a start position, the region, origin and wrap settings, the bytes written, the
// expected cursor, and one row's text.
struct PutCase {
  const char* name;
  int startColumn, startRow;
  int regionTop, regionBottom, origin, autoWrap;
  std::string text;
  int column, row;        // cursor afterwards (VsWhereX, absolute row)
  int checkRow;           // a row to look at
  std::string rowText;    // what it holds
};

// Names the case by its name rather than by its fields in gtest output.
void PrintTo(const PutCase& c, std::ostream* os) { *os << c.name; }

class VsPutStringCase : public ScreenTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(VsPutStringCase, Puts) {
  const PutCase& c = GetParam();
  // Mark every row so scrolls are visible.
  VsSetRegion(1, 24, 0);
  // The region is the whole screen with origin off, so each goto here is absolute and reaches all
  // 24 rows.
  for (int r = 1; r <= 24; ++r) {
    VsGotoXY(1, r);
    VsPutString(("row" + std::to_string(r)).c_str());
  }
  VsSetAutoWrap(c.autoWrap);
  // Placed before the region is set, so each start row is absolute even in the origin-mode case.
  VsGotoXY(c.startColumn, c.startRow);
  VsSetRegion(c.regionTop, c.regionBottom, c.origin);
  VsPutBytes(reinterpret_cast<const uint8_t*>(c.text.data()), static_cast<int>(c.text.size()));
  EXPECT_EQ(VsWhereX(), c.column);
  // Reads the absolute row, because VsWhereY counts from the region top in origin mode (row 10 in
  // region 5..10 reads as 6).
  EXPECT_EQ(gVirtualScreen.row, c.row);
  EXPECT_EQ(Row(c.checkRow), c.rowText);
}

// One byte more than the 80 columns: with wrap, 'b' lands at column 1 of row 6 and turns "row6"
// into "bow6"; without wrap, it overwrites column 80.
const std::string k81 = std::string(80, 'a') + "b";

// In region 5..10, a line feed at row 10 moves rows 6..10 up one, so row 5 then holds "row6" and
// row 4 is untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, VsPutStringCase,
    ::testing::Values(
        PutCase{"WrapPuts81stOnNextRow", 1, 5, 1, 24, 0, 1, k81, 2, 6, 6, "bow6"},
        PutCase{"NoWrapOverwritesColumn80", 1, 5, 1, 24, 0, 0, k81, 81, 5, 5, std::string(79, 'a') + "b"},
        PutCase{"BackspaceStopsAtColumn1", 1, 3, 1, 24, 0, 1, "\b\bX", 2, 3, 3, "Xow3"},
        PutCase{"CarriageReturnGoesToColumn1", 10, 3, 1, 24, 0, 1, "\rZ", 2, 3, 3, "Zow3"},
        PutCase{"LineFeedOnLastRowScrolls", 1, 24, 1, 24, 0, 1, "\nX", 2, 24, 1, "row2"},
        PutCase{"LineFeedAtRegionBottomScrollsOnlyRegion", 1, 10, 5, 10, 0, 1, "\nX", 2, 10, 4, "row4"},
        PutCase{"RegionScrollMovesRegionRowsUp", 1, 10, 5, 10, 0, 1, "\n", 1, 10, 5, "row6"},
        PutCase{"LineFeedBelowRegionStopsAtLastRow", 1, 23, 5, 10, 0, 1, "\n\n\nX", 2, 24, 24, "Xow24"},
        PutCase{"OriginModeScrollsAtRegionBottom", 1, 10, 5, 10, 1, 1, "\nY", 2, 10, 9, "row10"},
        PutCase{"ControlBytesShowAsGlyphs", 1, 2, 1, 24, 0, 1, std::string("\x01\x1b", 2), 3, 2, 2,
                std::string("\x01\x1b", 2) + "w2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Out-of-range positions clamp to 1..80 and 1..24; with origin on and region 5..10, row 99 clamps
// to 10 and row 2 maps to absolute 6.
TEST_F(ScreenTest, GotoClampsAndFollowsOriginMode) {
  VsGotoXY(0, 0);
  EXPECT_EQ(VsWhereX(), 1);
  EXPECT_EQ(VsWhereY(), 1);
  VsGotoXY(200, 200);
  EXPECT_EQ(VsWhereX(), 80);
  EXPECT_EQ(VsWhereY(), 24);
  VsSetRegion(5, 10, 1);
  VsGotoXY(1, 99);
  EXPECT_EQ(gVirtualScreen.row, 10);
  EXPECT_EQ(VsWhereY(), 6);
  VsGotoXY(3, 2);
  EXPECT_EQ(gVirtualScreen.row, 6);
}

TEST_F(ScreenTest, ColoursAndBlink) {
  // Background is the high nibble and foreground the low: 20 gives 0x94, which is foreground 4
  // with bit 7 set and background 1 kept.
  VsSetAttribute(0x17);
  VsSetForeground(20);
  EXPECT_EQ(VsGetAttribute(), 0x94);  // blinking red on blue
  VsSetForeground(2);
  EXPECT_EQ(VsGetAttribute(), 0x12);  // blink dropped
  VsSetBackground(6);
  EXPECT_EQ(VsGetAttribute(), 0x62);
  VsPutString("c");
  EXPECT_EQ(AttrAt(1, 1), 0x62);
}

TEST_F(ScreenTest, InsertAndDeleteCharsAndLines) {
  VsGotoXY(1, 1);
  VsPutString("abcdef");
  VsGotoXY(2, 1);
  // Removes "bc" at column 2; the inserts then open three blanks there.
  VsDeleteChars(2);
  EXPECT_EQ(Row(1), "adef");
  VsInsertChars(3);
  EXPECT_EQ(Row(1), "a   def");
  VsGotoXY(1, 2);
  VsPutString("second");
  VsGotoXY(1, 1);
  VsInsertLines(1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "a   def");
  EXPECT_EQ(Row(3), "second");
  VsDeleteLines(2);
  EXPECT_EQ(Row(1), "second");
  // Outside the region nothing happens.
  VsSetRegion(5, 10, 0);
  VsGotoXY(1, 1);
  // Row 1 lies outside region 5..10.
  VsDeleteLines(1);
  EXPECT_EQ(Row(1), "second");
}

TEST_F(ScreenTest, FlushCopiesTheDirtyRangeToTheDisplay) {
  DisplayFillCells(0, 0, '#', 7, 80 * 24);
  VsClear();
  VsGotoXY(5, 3);
  VsPutString("hello");
  EXPECT_TRUE(VsPending());
  EXPECT_EQ(DisplayRow(2), "    hello");
  EXPECT_FALSE(VsPending());
  // Row 0 is blank, not '#', so the flush also copied VsClear's cleared rows; display rows and
  // columns count from 0.
  EXPECT_EQ(DisplayRow(0), "");
  int row, column;
  DisplayGetCursor(&row, &column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 9);
}

}  // namespace
