// Terminal input decoding: key sequences in, PC key codes out.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lies above every 16-bit value, so it cannot equal any key code listed in the cases below.
constexpr uint32_t kBreak = 0x10000;  // stands for the Ctrl-C break in expectations

// Flattens decoder output into one list: keys by their code, a break as kBreak, and any other kind
// (such as mouse reports) dropped, which is why MouseIsNotAKey expects an empty list.
std::vector<uint32_t> Outcomes(const std::vector<DecodedInput>& in) {
  std::vector<uint32_t> codes;
  for (const DecodedInput& d : in) {
    if (d.kind == DecodedInput::Kind::Key) codes.push_back(d.key);
    if (d.kind == DecodedInput::Kind::Break) codes.push_back(kBreak);
  }
  return codes;
}

// Feeds the bytes in one read at time 0, then lets any waiting sequence time out.
std::vector<uint32_t> DecodeAll(const std::string& bytes) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  // Feed may hold back an unfinished escape sequence; the Flush at 1000 ms lies past any escape
  // wait, which is 50 ms as EscapeTimeout shows, so a trailing lone ESC is given out as the Esc
  // key.
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, &out);
  d.Flush(1000, &out);
  return Outcomes(out);
}

// The same, one byte per read, all within the timeout.
std::vector<uint32_t> DecodeByteByByte(const std::string& bytes) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each byte is stamped with its own index as the time, so bytes arrive 1 ms apart and both
    // runners must agree no matter how reads split a sequence.
    d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + i, 1, static_cast<uint32_t>(i), &out);
  }
  d.Flush(1000, &out);
  return Outcomes(out);
}

// The name becomes the test's suffix and is also what operator<< prints, so a failure shows the
// case name rather than raw bytes.
struct KeyCase {
  const char* name;
  std::string input;
  std::vector<uint32_t> expected;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class KeyDecoderTable : public ::testing::TestWithParam<KeyCase> {};

// Every table case runs twice, once as a single read and once byte by byte, and both must give the
// same expected list.
TEST_P(KeyDecoderTable, OneRead) { EXPECT_EQ(DecodeAll(GetParam().input), GetParam().expected); }
TEST_P(KeyDecoderTable, ByteByByte) { EXPECT_EQ(DecodeByteByByte(GetParam().input), GetParam().expected); }

// Building sequences from E by concatenation keeps the escape apart from what follows; a hex
// escape takes in every hex digit after it, which is also why "a\x03" and "b" are split into
// separate literals below.
const std::string E = "\x1b";

// Expected codes put the scan code in the high byte and the character in the low byte: 'a' is
// 0x1E61 (scan 0x1E, char 0x61), while Alt and function keys have a low byte of zero.
const KeyCase kCases[] = {
    // Characters with their scan codes.
    {"LowerA", "a", {0x1E61}},
    {"UpperA", "A", {0x1E41}},
    {"Digit1", "1", {0x0231}},
    {"Space", " ", {0x3920}},
    {"Punctuation", "!@:/?~|", {0x0221, 0x0340, 0x273A, 0x352F, 0x353F, 0x297E, 0x2B7C}},
    {"Word", "Hi", {0x2348, 0x1769}},
    // Control keys.
    {"EnterCr", "\r", {0x1C0D}},
    {"EnterLf", "\n", {0x1C0D}},
    {"BackspaceDel", "\x7f", {0x0E08}},
    {"BackspaceBs", "\b", {0x0E08}},
    {"Tab", "\t", {0x0F09}},
    {"ShiftTab", E + "[Z", {0x0F00}},
    {"CtrlA", "\x01", {0x1E01}},
    {"CtrlZ", "\x1a", {0x2C1A}},
    {"CtrlTwo", std::string(1, '\0'), {0x0300}},
    {"CtrlC", "\x03", {kBreak}},
    {"CtrlCBetweenKeys",
     "a\x03"
     "b",
     {0x1E61, kBreak, 0x3062}},
    {"LoneEsc", E, {0x011B}},
    {"EscEscAlone", E + E, {0x011B, 0x011B}},
    // Alt keys, ESC-prefixed and 8-bit.
    {"AltLetters",
     E + "q" + E + "p" + E + "a" + E + "l" + E + "z" + E + "m",
     {0x1000, 0x1900, 0x1E00, 0x2600, 0x2C00, 0x3200}},
    {"AltXShifted", E + "X", {0x2D00}},
    {"AltDigits", E + "1" + E + "9" + E + "0", {0x7800, 0x8000, 0x8100}},
    {"AltMinusEquals", E + "-" + E + "=", {0x8200, 0x8300}},
    {"AltBackspace", E + "\x7f", {0x0E00}},
    {"AltEnter", E + "\r", {0x1C00}},
    {"AltThenEsc", E + E + "x", {0x011B, 0x2D00}},
    {"MetaEightBitX", "\xf8", {0x2D00}},
    {"MetaEightBitA", "\xc1", {0x1E00}},
    // Function keys.
    {"F1toF4Ss3", E + "OP" + E + "OQ" + E + "OR" + E + "OS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1toF5Tilde",
     E + "[11~" + E + "[12~" + E + "[13~" + E + "[14~" + E + "[15~",
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"F6toF12",
     E + "[17~" + E + "[18~" + E + "[19~" + E + "[20~" + E + "[21~" + E + "[23~" + E + "[24~",
     {0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
    {"ShiftF1F10F12", E + "[1;2P" + E + "[21;2~" + E + "[24;2~", {0x5400, 0x5D00, 0x8800}},
    {"CtrlF1F10F11", E + "[1;5P" + E + "[21;5~" + E + "[23;5~", {0x5E00, 0x6700, 0x8900}},
    {"AltF1F10F12", E + "[1;3P" + E + "[21;3~" + E + "[24;3~", {0x6800, 0x7100, 0x8C00}},
    {"Ss3ModifierForm", E + "O2P" + E + "O5S", {0x5400, 0x6100}},
    {"LinuxConsoleF1toF5",
     E + "[[A" + E + "[[B" + E + "[[C" + E + "[[D" + E + "[[E",
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    // The cursor block.
    {"ArrowsCsi", E + "[A" + E + "[B" + E + "[C" + E + "[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"ArrowsSs3", E + "OA" + E + "OB" + E + "OC" + E + "OD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"HomeEndLetters", E + "[H" + E + "[F" + E + "OH" + E + "OF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"EditingTilde",
     E + "[1~" + E + "[2~" + E + "[3~" + E + "[4~" + E + "[5~" + E + "[6~" + E + "[7~" + E + "[8~",
     {0x4700, 0x5200, 0x5300, 0x4F00, 0x4900, 0x5100, 0x4700, 0x4F00}},
    {"CtrlCursor",
     E + "[1;5H" + E + "[1;5F" + E + "[5;5~" + E + "[6;5~" + E + "[1;5D" + E + "[1;5C" + E + "[1;5A" + E + "[1;5B",
     {0x7700, 0x7500, 0x8400, 0x7600, 0x7300, 0x7400, 0x8D00, 0x9100}},
    {"AltCursor", E + "[1;3A" + E + "[1;3B" + E + "[1;3D" + E + "[1;3C", {0x9800, 0xA000, 0x9B00, 0x9D00}},
    {"AltCursorEscPrefixed", E + E + "[A" + E + E + "OB", {0x9800, 0xA000}},
    {"ShiftArrowIsArrow", E + "[1;2A", {0x4800}},
    {"CtrlAltPrefersAlt", E + "[1;7D", {0x9B00}},
    {"RxvtForms", E + "[5^" + E + "Oa" + E + "[b", {0x8400, 0x8D00, 0x5000}},
    {"KeypadEnter", E + "OM", {0x1C0D}},
    // Text typed as UTF-8.
    {"Utf8WithGlyph", "\xc3\xa9\xe2\x94\x82", {0x0082, 0x00B3}},  // e-acute, box vertical
    {"Utf8WithoutGlyph",
     "\xe2\x82\xac"
     "a",
     {0x1E61}},  // euro sign dropped
    {"Utf8Cut",
     "\xc3"
     "a",
     {0x2E00, 0x1E61}},  // not UTF-8 after all: Alt-C, a
    {"StrayContinuation",
     "\x80"
     "a",
     {0x1E61}},
    // What is not a key disappears.
    {"UnknownCsi", E + "[99~" + E + "[I" + E + "[?1;2c" + "a", {0x1E61}},
    {"UnknownSs3", E + "Oz" + "a", {0x1E61}},
    {"OverlongSequence", E + "[" + std::string(60, '1') + "~a", {0x1E61}},
    {"ControlBreaksSequence",
     E + "[1\x03"
         "a",
     {kBreak, 0x1E61}},
    {"MouseIsNotAKey", E + "[<0;5;5M" + E + "[<0;5;5m", {}},
};

// The name generator turns each case into a test such as Keys/KeyDecoderTable.OneRead/LowerA;
// gtest requires these names to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A lone ESC waits for the timeout; a byte within it makes an Alt key.
TEST(KeyDecoder, EscapeTimeout) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  const uint8_t esc = 0x1B, x = 'x';
  // With nothing pending there is no wait, reported as -1.
  EXPECT_EQ(d.TimeoutMs(0), -1);
  d.Feed(&esc, 1, 100, &out);
  // An ESC fed at 100 waits until 150, so at 120 there are 30 ms left.
  EXPECT_EQ(d.TimeoutMs(120), 30);
  // 149 is still before the deadline at 150, so the ESC stays pending and nothing comes out.
  d.Flush(149, &out);
  EXPECT_TRUE(out.empty());
  // A byte arriving within the wait joins the ESC, giving Alt-X (0x2D00).
  d.Feed(&x, 1, 149, &out);
  EXPECT_EQ(Outcomes(out), (std::vector<uint32_t>{0x2D00}));

  out.clear();
  d.Feed(&esc, 1, 200, &out);
  // An ESC fed at 200 times out at 250, so at 260 the wait is already over and 0 is reported.
  EXPECT_EQ(d.TimeoutMs(260), 0);
  // The next byte after the timeout is a key of its own even without a Flush.
  d.Feed(&x, 1, 260, &out);
  // The timed-out ESC comes out alone as 0x011B, then x as a plain key, 0x2D78 (scan 0x2D, char
  // 0x78).
  EXPECT_EQ(Outcomes(out), (std::vector<uint32_t>{0x011B, 0x2D78}));
  EXPECT_EQ(d.TimeoutMs(300), -1);
}

TEST(KeyDecoder, SgrMouseTracksButtons) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  std::string in = E + "[<0;10;3M"      // left press at column 10, row 3 (1-based)
                   + E + "[<32;11;3M"   // drag
                   + E + "[<2;11;3M"    // right press as well
                   + E + "[<0;11;3m"    // left release
                   + E + "[<2;11;3m"    // right release
                   + E + "[<35;1;1M"    // motion, nothing held
                   + E + "[<64;1;1M"    // wheel: ignored
                   + E + "[<1;80;50M";  // middle press at the corner
  // Eight reports give seven events, because the wheel report (64) yields nothing; every event
  // carries the Feed time, 77.
  d.Feed(reinterpret_cast<const uint8_t*>(in.data()), in.size(), 77, &out);
  struct Want {
    uint16_t buttons;
    int16_t column, row;
  };
  // Columns and rows become 0-based (10;3 becomes 9,2), and buttons form a mask with left 1, right
  // 2 and middle 4. Code 0 presses left, 2 adds right to give 3, and each final m releases one
  // button. Code 32 is a drag that keeps left held, and 35 is motion with no button held.
  const Want want[] = {{1, 9, 2}, {1, 10, 2}, {3, 10, 2}, {2, 10, 2}, {0, 10, 2}, {0, 0, 0}, {4, 79, 49}};
  ASSERT_EQ(out.size(), std::size(want));
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i].kind, DecodedInput::Kind::Mouse) << i;
    EXPECT_EQ(out[i].mouse.buttons, want[i].buttons) << i;
    EXPECT_EQ(out[i].mouse.column, want[i].column) << i;
    EXPECT_EQ(out[i].mouse.row, want[i].row) << i;
    EXPECT_EQ(out[i].mouse.timeMs, 77u);
  }
}

TEST(KeyDecoder, X10MouseReport) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  // Left press at column 5, row 2 (1-based, offset by 32), then a release; then a key.
  std::string in = E + "[M" + char(32 + 0) + char(32 + 5) + char(32 + 2) + E + "[M" + char(32 + 3) + char(32 + 5) +
                   char(32 + 2) + "a";
  d.Feed(reinterpret_cast<const uint8_t*>(in.data()), in.size(), 0, &out);
  // The key after the second report is decoded straight away, so three outputs come from one Feed
  // with no Flush.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].mouse.buttons, 1);
  // Column 5 and row 2 become 4 and 1, 0-based.
  EXPECT_EQ(out[0].mouse.column, 4);
  EXPECT_EQ(out[0].mouse.row, 1);
  EXPECT_EQ(out[1].kind, DecodedInput::Kind::Mouse);
  EXPECT_EQ(out[1].mouse.buttons, 0);
  EXPECT_EQ(out[2].key, 0x1E61);
}

TEST(KeyDecoder, NamedKeyCodes) {
  // These match the escape-sequence cases: Alt wins over Ctrl on F12, as in CtrlAltPrefersAlt, and
  // Shift on Home gives plain Home, as in ShiftArrowIsArrow.
  EXPECT_EQ(PcKeyCode(PcKeyName::Esc, 0), 0x011B);
  EXPECT_EQ(PcKeyCode(PcKeyName::F10, kModShift), 0x5D00);
  EXPECT_EQ(PcKeyCode(PcKeyName::F12, kModAlt | kModCtrl), 0x8C00);
  EXPECT_EQ(PcKeyCode(PcKeyName::Home, kModShift), 0x4700);
  EXPECT_EQ(PcKeyCode(PcKeyName::Del, kModMeta), 0xA300);
}

}  // namespace
