// The ANSI sequence collector on its own: what each byte means, the numbers
// read from a dispatched sequence, and the bound on the sequence buffer.
#include <gtest/gtest.h>

#include <string>

#include "emulation/ansi_parser.h"

namespace {

// One byte stream and what the parser should report for it; first, last and selector stay 0 when
// nothing dispatches, as in "PlainText".
struct ParserCase {
  const char* name;
  std::string input;
  std::string actions;  // per byte: t text, c collect, D dispatch, i ignore, x drop
  int32_t first = 0, last = 0;
  int selector = 0;  // of the last dispatched sequence
};

void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

// One letter per action lets a whole run compare as a string; '?' marks a value outside the five
// cases.
char Letter(AnsiAction a) {
  switch (a) {
    case AnsiAction::Text:
      return 't';
    case AnsiAction::Collect:
      return 'c';
    case AnsiAction::Dispatch:
      return 'D';
    case AnsiAction::Ignore:
      return 'i';
    case AnsiAction::Drop:
      return 'x';
  }
  return '?';
}

class ParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParserTable, Feeds) {
  const ParserCase& c = GetParam();
  AnsiParser p;
  std::string actions;
  int32_t first = 0, last = 0;
  int selector = 0;
  for (char ch : c.input) {
    // The cast keeps bytes above 127 from turning negative before they reach the parser.
    AnsiAction a = AnsiParserFeed(p, static_cast<uint8_t>(ch));
    actions += Letter(a);
    // After every byte, even one that drops the sequence, the collected length must stay below the
    // buffer size.
    ASSERT_LT(p.length, kAnsiSequenceSize);
    // Numbers are read only at a dispatch, so the case holds those of the last sequence, and later
    // text bytes leave them alone.
    if (a == AnsiAction::Dispatch) {
      first = AnsiFirstNumber(p);
      last = AnsiLastNumber(p);
      selector = AnsiSelector(p);
    }
  }
  EXPECT_EQ(actions, c.actions);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(last, c.last);
  EXPECT_EQ(selector, c.selector);
}

const std::string E = "\x1b";

// The bound in numbers: "LongestThatFits" is 29 bytes (ESC, '[', 25 zeros, '9', 'H') and
// dispatches with 9. One more zero makes 30 bytes, whose final byte reports x, and the byte after
// it is plain text. "SelectorIsByteBeforeFinal" reads '2' from "12K". "EscRestartsNothing" shows a
// second ESC collected into the first sequence rather than starting a new one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserTable,
    ::testing::Values(ParserCase{"PlainText", "ab\r\n", "tttt"},
                      ParserCase{"RowColumn", E + "[5;10H", "ccccccD", 5, 10, 0},
                      ParserCase{"EmptyFirst", E + "[;10H", "cccccD", 0, 10, 0},
                      ParserCase{"NoParameters", E + "[m", "ccD"},
                      ParserCase{"LastOfMany", E + "[1;2;33m", "ccccccccD", 1, 33, 0},
                      ParserCase{"SelectorIsByteBeforeFinal", E + "[12K", "ccccD", 12, 0, 2},
                      ParserCase{"SelectorNeedsAByte", E + "[K", "ccD"},
                      ParserCase{"NonNumericStartIsZero", E + "[?7h", "ccccD"},
                      ParserCase{"NegativeNumber", E + "[-3A", "ccccD", -3, 0, 0},
                      ParserCase{"HugeNumberClamped", E + "[99999999999999C", std::string(16, 'c') + "D",
                                 kAnsiParameterLimit, 0, 0},
                      ParserCase{"NotBracketIgnored", E + "7Hx", "ccit"},
                      ParserCase{"EscRestartsNothing", E + E + "[Ax", "cccit"},
                      ParserCase{"ControlByteEnds", E + "[1\rx", "cccDt", 1, 0, 1},
                      ParserCase{"SpaceEnds", E + "[ q", "ccDt"},
                      ParserCase{"LongestThatFits", E + "[" + std::string(25, '0') + "9H",
                                 std::string(28, 'c') + "D", 9, 0, 0},
                      ParserCase{"OneTooLongDropped", E + "[" + std::string(26, '0') + "9Hx",
                                 std::string(29, 'c') + "xt"},
                      ParserCase{"DroppedRunsToEndingByte", E + std::string(60, '[') + "Zx",
                                 std::string(61, 'c') + "xt"}),
    [](const auto& info) { return std::string(info.param.name); });

// Forty digits overflow the buffer and the 'm' ends the drop. The next sequence must then hold
// only its own six bytes, with 8 as its last number.
TEST(AnsiParser, SequenceAfterDropStartsClean) {
  AnsiParser p;
  for (char ch : E + std::string(40, '1') + "m") AnsiParserFeed(p, static_cast<uint8_t>(ch));
  std::string actions;
  for (char ch : E + "[7;8H") actions += Letter(AnsiParserFeed(p, static_cast<uint8_t>(ch)));
  EXPECT_EQ(actions, "cccccD");
  // STREQ compares C strings, so the buffer must end in a NUL right after the final 'H'.
  EXPECT_STREQ(p.sequence, "\x1b[7;8H");
  EXPECT_EQ(AnsiLastNumber(p), 8);
}

}  // namespace
