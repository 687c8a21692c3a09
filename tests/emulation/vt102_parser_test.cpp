// The VT-102 byte parser on its own: where sequences end, what the number
// readers take out of them, and the bounded buffer.
#include "emulation/vt102_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds all bytes and returns the event of the last one.
Vt102Event FeedAll(Vt102Parser& p, const std::string& bytes) {
  // Starts at kNone so an empty string yields kNone; each Feed overwrites it, so events from
  // earlier bytes, such as a control byte acting inside a sequence, are never returned.
  Vt102Event last = Vt102Event::kNone;
  for (char c : bytes) last = p.Feed(static_cast<uint8_t>(c));
  return last;
}

// One complete control sequence and what each reader should give after it; last is -1 where the
// sequence carries one number, and mode holds the two bytes before the final byte, so ESC
// [12;34;5H gives ";5" with selector '5'.
struct NumbersCase {
  std::string sequence;
  int first, last;
  std::vector<int> numbers;
  uint8_t selector;
  std::string mode;
};

TEST(Vt102Parser, ReadsNumbersOutOfAControlSequence) {
  const NumbersCase cases[] = {
      {"\x1B[H", 0, -1, {0}, 0, "\x1B["},
      {"\x1B[12;34;5H", 12, 5, {12, 34, 5}, '5', ";5"},
      {"\x1B[;7m", 0, 7, {0, 7}, '7', ";7"},
      {"\x1B[?7h", 0, -1, {0}, '7', "?7"},
      {"\x1B[20l", 20, -1, {20}, '0', "20"},
      {"\x1B[99999999999A", 9999, -1, {9999}, '9', "99"},
  };
  // A fresh parser per case keeps the numbers of one sequence out of the next.
  for (const NumbersCase& c : cases) {
    Vt102Parser p;
    ASSERT_EQ(FeedAll(p, c.sequence), Vt102Event::kControlSequence) << c.sequence;
    EXPECT_EQ(p.FirstNumber(), c.first) << c.sequence;
    EXPECT_EQ(p.LastNumber(), c.last) << c.sequence;
    int numbers[Vt102Parser::kMaxNumbers];
    // Numbers returns how many entries it filled, so only the first n are compared; the
    // eleven-digit case expects a single number capped at 9999.
    int n = p.Numbers(numbers, Vt102Parser::kMaxNumbers);
    EXPECT_EQ(std::vector<int>(numbers, numbers + n), c.numbers) << c.sequence;
    EXPECT_EQ(p.Selector(), c.selector) << c.sequence;
    EXPECT_EQ(p.ModeText(), c.mode) << c.sequence;
  }
}

TEST(Vt102Parser, SequencesEndAtTheirFinalByte) {
  struct Case {
    std::string bytes;
    Vt102Event last;
  } cases[] = {
      {"\x1B" "c", Vt102Event::kEscape},
      {"\x1B(", Vt102Event::kNone},
      {"\x1B(0", Vt102Event::kEscape},
      {"\x1B#8", Vt102Event::kEscape},
      {"\x1B[", Vt102Event::kNone},
      {"\x1B[1;2", Vt102Event::kNone},
      {"\x1B[?1;2c", Vt102Event::kControlSequence},
      {"\x1B[\r", Vt102Event::kControl},
      {"\x1B[\x1B[A", Vt102Event::kControlSequence},
      {"\x1B[1;2Ax", Vt102Event::kPrint},
      {"\x01\x7F\x80", Vt102Event::kPrint},
  };
  // Bytes that only open a sequence, such as ESC ( or ESC [1;2, end on kNone; a carriage return
  // inside a sequence reports kControl, and a second ESC starts the sequence over.
  for (const Case& c : cases) {
    Vt102Parser p;
    EXPECT_EQ(FeedAll(p, c.bytes), c.last) << c.bytes;
  }
  Vt102Parser p;
  FeedAll(p, "\x1B[\x1B[2J");
  EXPECT_EQ(p.Sequence(), "\x1B[2J");  // ESC abandoned the first sequence
}

TEST(Vt102Parser, OverlongSequenceIsSwallowedToItsFinal) {
  Vt102Parser p;
  std::string params(100, '1');
  for (char c : "\x1B[" + params) EXPECT_EQ(p.Feed(static_cast<uint8_t>(c)), Vt102Event::kNone);
  // The final byte of a sequence longer than the buffer also reports kNone, so the 100 digits and
  // the m are dropped together and the next byte prints.
  EXPECT_EQ(p.Feed('m'), Vt102Event::kNone);
  EXPECT_FALSE(p.Collecting());
  EXPECT_EQ(p.Feed('x'), Vt102Event::kPrint);
  EXPECT_LT(p.Sequence().size(), static_cast<size_t>(Vt102Parser::kSequenceSize));
}

TEST(Vt102Parser, Vt52CommandsAndPosition) {
  Vt102Parser p;
  p.SetVt52(true);
  EXPECT_EQ(FeedAll(p, "\x1B" "A"), Vt102Event::kVt52Command);
  EXPECT_EQ(p.Feed('q'), Vt102Event::kPrint);
  // In VT52 mode ESC Y waits for a row byte and a column byte; the recorded Sequence leaves out
  // the line feed fed between them.
  EXPECT_EQ(FeedAll(p, "\x1BY!"), Vt102Event::kNone);
  EXPECT_EQ(p.Feed('\n'), Vt102Event::kControl);  // acts without ending the position
  EXPECT_EQ(p.Feed('"'), Vt102Event::kVt52Position);
  EXPECT_EQ(p.Sequence(), "\x1BY!\"");
  EXPECT_EQ(FeedAll(p, "\x1B["), Vt102Event::kVt52Command);  // '[' is just a command in VT52 mode
}

}  // namespace
