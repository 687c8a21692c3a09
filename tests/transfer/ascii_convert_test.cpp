// The plain-text uploads' byte conversions: the ASCII upload's line ends,
// strips, blank-line expansion and pacing, and the message upload's line
// breaking; and the entries' commands filled in and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/ascii_command.h"
#include "transfer/ascii_convert.h"

namespace {

// The sends as text: each byte (CR, LF, '_' for a blank) and its pause.
std::string Render(const std::vector<AsciiSend>& sends) {
  std::string out;
  for (const AsciiSend& s : sends) {
    if (!out.empty()) out += ' ';
    out += s.byte == '\r' ? "CR" : s.byte == '\n' ? "LF" : s.byte == ' ' ? "_" : std::string(1, static_cast<char>(s.byte));
    out += ':' + std::to_string(s.pauseMs);
  }
  return out;
}

struct ConvertCase {
  const char* name;
  AsciiPacing pacing;
  std::string file;
  const char* expected;
};

AsciiPacing Pacing(bool stripLf, bool stripCr, bool crToCrLf, bool lfToCrLf, bool expand) {
  AsciiPacing p;
  p.charMs = 20;
  p.lineMs = 25;
  p.stripLf = stripLf;
  p.stripCr = stripCr;
  p.crToCrLf = crToCrLf;
  p.lfToCrLf = lfToCrLf;
  p.expandBlankLines = expand;
  return p;
}

class AsciiConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(AsciiConvertTest, FileBytesBecomeTheseSends) {
  const ConvertCase& c = GetParam();
  bool atLineStart = true;
  std::vector<AsciiSend> sends;
  for (char ch : c.file) AsciiConvertByte(static_cast<uint8_t>(ch), c.pacing, &atLineStart, &sends);
  EXPECT_EQ(Render(sends), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, AsciiConvertTest,
    ::testing::Values(
        // The defaults: strip LF, expand blank lines.  A DOS text file goes
        // out with CR line ends only, an empty line as a blank and CR.
        ConvertCase{"DosFileDefaults", AsciiPacing{}, "ab\r\n\r\nc\r\n",
                    "a:20 b:20 CR:25 _:20 CR:25 c:20 CR:25"},
        ConvertCase{"FirstLineEmpty", AsciiPacing{}, "\r\nx\r\n", "_:20 CR:25 x:20 CR:25"},
        // CR to CR LF with LF stripped: each CR LF pair goes out once.
        ConvertCase{"CrToCrLfStripLf", Pacing(true, false, true, false, true), "ab\r\n\r\n",
                    "a:20 b:20 CR:25 LF:25 _:20 CR:25 LF:25"},
        // A Unix file: LF to CR LF, nothing stripped.
        ConvertCase{"LfToCrLf", Pacing(false, false, false, true, false), "ab\n\ncd\n",
                    "a:20 b:20 CR:25 LF:25 CR:25 LF:25 c:20 d:20 CR:25 LF:25"},
        // A DOS file with CR stripped and LF made CR LF.
        ConvertCase{"StripCrLfToCrLf", Pacing(false, true, false, true, true), "ab\r\n\r\n",
                    "a:20 b:20 CR:25 LF:25 _:20 CR:25 LF:25"},
        // Nothing converted or stripped: line ends go as they are, each
        // with the line pause; without expansion an empty line stays empty.
        ConvertCase{"AsItIs", Pacing(false, false, false, false, false), "ab\r\n\r\n",
                    "a:20 b:20 CR:25 LF:25 CR:25 LF:25"},
        // Expansion without strips: the LF after a CR stands at a line start.
        ConvertCase{"ExpandWithoutStrip", Pacing(false, false, false, false, true), "ab\r\n",
                    "a:20 b:20 CR:25 _:20 LF:25"},
        // Both strips: no line end leaves at all.
        ConvertCase{"BothStripped", Pacing(true, true, false, false, true), "a\r\nb\r\n", "a:20 b:20"},
        // The end-of-file mark is never sent; other control bytes are text.
        ConvertCase{"SubDropped", AsciiPacing{}, std::string("a\x1A\tb\r", 5), "a:20 \t:20 b:20 CR:25"}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

TEST(AsciiConvertTest, PacingFollowsTheSettings) {
  AsciiPacing p = Pacing(true, false, true, false, true);
  p.charMs = 3;
  p.lineMs = 700;
  bool atLineStart = false;
  std::vector<AsciiSend> sends;
  for (char ch : std::string("x\r\n")) AsciiConvertByte(static_cast<uint8_t>(ch), p, &atLineStart, &sends);
  EXPECT_EQ(Render(sends), "x:3 CR:700 LF:700");
  EXPECT_TRUE(atLineStart);
}

struct MessageCase {
  const char* name;
  std::string file;
  std::string expected;  // the bytes sent
};

class MessageBreakTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBreakTest, SentBytes) {
  const MessageCase& c = GetParam();
  int column = 0;
  std::vector<AsciiSend> sends;
  for (char ch : c.file) MessageConvertByte(static_cast<uint8_t>(ch), &column, &sends);
  std::string sent;
  for (const AsciiSend& s : sends) sent.push_back(static_cast<char>(s.byte));
  EXPECT_EQ(sent, c.expected);
}

const std::string k69(69, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, MessageBreakTest,
    ::testing::Values(
        // 100 characters: 69, a hyphen and CR, then the other 31.
        MessageCase{"HundredCharacters", std::string(100, 'x') + "\r\n",
                    k69 + "-\r" + std::string(31, 'x') + "\r\n"},
        // The count starts again after the break, the breaking byte not
        // counted: the next break comes 70 bytes later.
        MessageCase{"TwoBreaks", std::string(142, 'x') + "\r",
                    k69 + "-\r" + std::string(70, 'x') + "-\r" + std::string(3, 'x') + "\r"},
        // A line of exactly 69 characters and CR: no break.
        MessageCase{"SixtyNine", k69 + "\r", k69 + "\r"},
        // 70 characters: the last is carried over alone, and its CR comes
        // so soon that it gets a blank.
        MessageCase{"Seventy", std::string(70, 'x') + "\r", k69 + "-\rx \r"},
        // Empty and one-character lines of a DOS text get a blank before CR
        // (the LF counts as the line's first byte).
        MessageCase{"EmptyLines", "ab\r\n\r\n\r\n", "ab\r\n \r\n \r\n"},
        MessageCase{"OneCharacterFirstLine", "a\r\nbc\r\n", "a \r\nbc\r\n"},
        // VT is counted but never sent; a VT at the break column does not
        // break the line.
        MessageCase{"VerticalTab", "a\x0B" "b\r", "ab\r"},
        MessageCase{"VtAtBreakColumn", k69 + "\x0B" + "y\r", k69 + "-\ry \r"},
        // The end-of-file mark is text here.
        MessageCase{"SubSent", "a\x1A", "a\x1A"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

TEST(MessageBreakTest, EachFileBytePausesTheBreakDoesNot) {
  int column = 0;
  std::vector<AsciiSend> sends;
  for (char ch : std::string(70, 'x') + "\x0B") MessageConvertByte(static_cast<uint8_t>(ch), &column, &sends);
  long total = 0;
  for (const AsciiSend& s : sends) total += s.pauseMs;
  EXPECT_EQ(sends.size(), 72u);  // 70 bytes, the hyphen and CR; VT not sent
  EXPECT_EQ(total, 70 * kMessageByteMs);
  EXPECT_EQ(sends[69], (AsciiSend{'-', 0}));
  EXPECT_EQ(sends[70], (AsciiSend{'\r', 0}));
}

TEST(AsciiCommandTest, TemplateFilledAndFileReadBack) {
  EXPECT_EQ(AsciiExpandCommand("@ASCII %2", "/d/my file.txt", 9, 38400), "@ASCII /d/my file.txt");
  // Placeholders in the inserted text are not replaced again; others stay.
  EXPECT_EQ(AsciiExpandCommand("@ASCII %0 %1 %2 %3 %9 %", "a%1b", 3, 2400), "@ASCII 3 2400 a%1b %3 %9 %");
  EXPECT_EQ(AsciiCommandFile("@ASCII /d/my file.txt", "@ASCII"), "/d/my file.txt");
  EXPECT_EQ(AsciiCommandFile("@MESSAGE /d/m.txt", "@MESSAGE"), "/d/m.txt");
  EXPECT_EQ(AsciiCommandFile("@ASCII", "@ASCII"), "");
  EXPECT_EQ(AsciiCommandFile("@ZMODEM x", "@ASCII"), "");
}

}  // namespace
