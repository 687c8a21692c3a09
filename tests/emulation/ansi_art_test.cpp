// Whole screens from files: colour bars, a framed box drawn with cursor
// moves and erases, and an Avatar panel, each checked cell by cell at the
// places where a wrong colour, glyph or position would show.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/emulation_fixture.h"

namespace {

// One cell to check: 1-based column and row, the glyph byte read straight from the cell array, and
// the attribute read through AttrAt.
struct ArtCell {
  int column, row;
  uint8_t ch, attribute;
};

// One fixture file to check: the emulation number given to Select, whole-row texts, single cells,
// and the 1-based cursor position expected after every byte of the file has been fed.
struct ArtCase {
  const char* file;
  int emulation;
  std::vector<std::pair<int, std::string>> rows;
  std::vector<ArtCell> cells;
  int cursorColumn, cursorRow;
};

// Lets gtest name a failing parameter by its file instead of dumping the struct's bytes.
void PrintTo(const ArtCase& c, std::ostream* os) { *os << c.file; }

// Finds fixtures beside this source file: __FILE__ is cut at its last '/', then "fixtures/" and
// the name are appended.
std::string FixturePath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/fixtures/" + name;
}

class ArtTable : public EmulationTest, public ::testing::WithParamInterface<ArtCase> {};

TEST_P(ArtTable, RendersFixture) {
  const ArtCase& c = GetParam();
  // Fixed 7 on 0 colours make a reset rendition come out as 0x07, which is what the expected
  // attributes assume.
  gConfig.Colors.TerminalFg = 7;
  gConfig.Colors.TerminalBg = 0;
  // Binary mode hands every byte, CR and LF included, to Feed unchanged.
  std::ifstream in(FixturePath(c.file), std::ios::binary);
  ASSERT_TRUE(in) << c.file;
  // The extra parentheses keep this from parsing as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Select(c.emulation);
  Feed(bytes);
  for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(row), text) << "row " << row;
  for (const ArtCell& cell : c.cells) {
    // Rows are 160 bytes and each cell's glyph sits at an even offset, so column 3, row 2 reads
    // index 160 + 4 = 164.
    uint8_t ch = gVirtualScreen.cells[(cell.row - 1) * 160 + 2 * (cell.column - 1)];
    // Unary plus makes gtest print the bytes as numbers, not characters.
    EXPECT_EQ(+ch, +cell.ch) << cell.column << "," << cell.row;
    EXPECT_EQ(+AttrAt(cell.column, cell.row), +cell.attribute) << cell.column << "," << cell.row;
  }
  EXPECT_EQ(VsWhereX(), c.cursorColumn);
  EXPECT_EQ(VsWhereY(), c.cursorRow);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Left edge of the box: nine blanks, then the double vertical 0xBA in column 10, under the corner
// 0xC9 of row 5.
const std::string kFrameSide = std::string(9, ' ') + "\xba";

INSTANTIATE_TEST_SUITE_P(
    Files, ArtTable,
    ::testing::Values(
        ArtCase{"colour_bars.ans",
                1,
                {{2, Repeat("\xdb", 16)}, {3, "WARN"}, {10, std::string(29, ' ') + " MENU"}, {12, "\xb0\xb1\xb2"}},
                {// Backgrounds in ANSI order map to PC colours 0 4 2 6 1 5 3 7.
                 {1, 1, ' ', 0x07}, {3, 1, ' ', 0x47}, {5, 1, ' ', 0x27}, {7, 1, ' ', 0x67},
                 {9, 1, ' ', 0x17}, {11, 1, ' ', 0x57}, {13, 1, ' ', 0x37}, {16, 1, ' ', 0x77},
                 {17, 1, ' ', 0x07},
                 // Bold brightens each foreground.
                 {1, 2, 0xDB, 0x08}, {3, 2, 0xDB, 0x0C}, {5, 2, 0xDB, 0x0A}, {7, 2, 0xDB, 0x0E},
                 {9, 2, 0xDB, 0x09}, {11, 2, 0xDB, 0x0D}, {13, 2, 0xDB, 0x0B}, {16, 2, 0xDB, 0x0F},
                 {1, 3, 'W', 0xC6}, {30, 10, ' ', 0x70}, {31, 10, 'M', 0x70}, {3, 12, 0xB2, 0x01}},
                1,
                24},
        ArtCase{"framed_box.ans",
                1,
                {{5, std::string(9, ' ') + "\xc9" + std::string(10, '\xcd') + "\xbb"},
                 {6, kFrameSide + " Hello!   \xba"},
                 {7, std::string(9, ' ') + "\xc8" + std::string(10, '\xcd') + "\xbc"},
                 {8, "     ge"},
                 {20, "status"}},
                {{12, 6, 'H', 0x0E}, {16, 6, 'o', 0x0E}, {17, 6, '!', 0x07}},
                5,
                8},
        ArtCase{"avatar_panel.avt",
                4,
                {{2, "    " + std::string(20, '\xcd')},
                 {4, "    \xb1\xb1\xb1" "Avatar" + std::string(11, '\xb1')},
                 {6, ""},
                 {7, Repeat("\xc4\xc2", 10)},
                 {8, "ok"}},
                {{5, 2, 0xCD, 0x1F}, {24, 2, 0xCD, 0x1F}, {5, 3, 0xB1, 0x2E}, {24, 5, 0xB1, 0x2E},
                 {25, 5, ' ', 0x07}, {8, 4, 'A', 0x4F}, {14, 4, 0xB1, 0x2E}, {1, 7, 0xC4, 0x4F},
                 {20, 7, 0xC2, 0x4F}, {1, 8, 'o', 0x0A}},
                3,
                8}),
    [](const auto& info) {
      // gtest names the instance after the file name up to its first dot, so "colour_bars.ans"
      // becomes "colour_bars"; a dot is not allowed in a test name.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

}  // namespace
