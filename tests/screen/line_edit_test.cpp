// The line editor (editing keys, insert mode, limits, exit codes, horizontal
// scrolling), the prompt box and the colour picker.
#include "screen/line_edit.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "widget_fixture.h"

namespace {

using namespace keys;

const int32_t kScans[] = {28, 1, 224, 61, 49, kListEnd};
const int32_t kChars[] = {13, 27, 0, kListEnd};

struct EditCase {
  const char* name;
  std::string start;
  int cursor;
  bool insert;
  int maxLength;
  std::vector<uint16_t> keys;
  std::string text;
  int32_t result;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint16_t> Chars(const std::string& s, std::vector<uint16_t> tail) {
  std::vector<uint16_t> out(s.begin(), s.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

class LineEditKeys : public WidgetTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditKeys, Edits) {
  const EditCase& c = GetParam();
  LineEditSetInsertMode(c.insert);
  std::vector<char> text(std::max(static_cast<size_t>(c.maxLength), c.start.size()) + 1, '\0');
  std::memcpy(text.data(), c.start.data(), c.start.size());
  for (uint16_t k : c.keys) KeyboardPush(k);
  ConGotoXY(5, 3);
  EXPECT_EQ(LineEdit(text.data(), c.maxLength, c.maxLength, nullptr, kScans, kChars, c.cursor), c.result);
  EXPECT_EQ(std::string(text.data()), c.text);
  uint16_t rest;
  EXPECT_FALSE(KeyboardPeek(&rest)) << "the editor stopped before the last key";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditKeys,
    ::testing::Values(
        EditCase{"OverwriteAtCursor", "abc", 0, false, 10, {'X', Enter}, "Xbc", 13028},
        EditCase{"OverwriteAtEndAppends", "abc", 3, false, 10, {'d', Enter}, "abcd", 13028},
        EditCase{"InsertMovesRestRight", "abc", 1, true, 10, {'X', 'Y', Enter}, "aXYbc", 13028},
        EditCase{"InsertOnFullTextOverwrites", "abc", 0, true, 3, {'X', Enter}, "Xbc", 13028},
        EditCase{"NothingPastMaxLength", "abc", 3, false, 3, {'d', Enter}, "abc", 13028},
        EditCase{"BackspaceDeletesLeft", "abc", 2, false, 10, {Backspace, Enter}, "ac", 13028},
        EditCase{"BackspaceAtStartDoesNothing", "abc", 0, false, 10, {Backspace, Enter}, "abc", 13028},
        EditCase{"DeleteAtCursor", "abc", 1, false, 10, {Del, Del, Enter}, "a", 13028},
        EditCase{"DeleteAtEndDoesNothing", "abc", 3, false, 10, {Del, Enter}, "abc", 13028},
        EditCase{"HomeAndEnd", "abc", 1, false, 10, {End, 'X', Home, 'Y', Enter}, "YbcX", 13028},
        EditCase{"LeftAndRightStayInText",
                 "abc",
                 0,
                 false,
                 10,
                 {Left, 'X', Right, Right, Right, Right, 'Y', Enter},
                 "XbcY",
                 13028},
        EditCase{"TrailingSpacesRemoved", "ab", 2, false, 10, {' ', ' ', Enter}, "ab", 13028},
        EditCase{"InnerSpacesKept", "", 0, false, 10, {'a', ' ', 'b', ' ', Esc}, "a b", 27001},
        EditCase{"Char255EndsWithZero", "ab", 2, false, 10, {'c', 255}, "abc", 0},
        EditCase{"KeypadEnter", "ab", 0, false, 10, {PadEnter}, "ab", 13224},
        EditCase{"EscapeKeepsEdit", "ab", 0, false, 10, {'z', Esc}, "zb", 27001},
        EditCase{"F3", "ab", 0, false, 10, {F3}, "ab", 61}, EditCase{"AltN", "ab", 0, false, 10, {AltN}, "ab", 49},
        EditCase{"ExtendedKeysOtherwiseIgnored", "ab", 0, false, 10, {Up, Down, PgUp, 'X', Enter}, "Xb", 13028},
        // A starting text longer than the limit is kept whole; it can shrink
        // and grow back to its length, not beyond.
        EditCase{"LongStartingTextKeptWhole", "abcdef", 6, false, 4, {Enter}, "abcdef", 13028},
        EditCase{"LongStartingTextGrowsNoFurther", "abcdef", 6, false, 4, {Backspace, 'X', 'Y', Enter}, "abcdeX",
                 13028},
        EditCase{"MaxLength65IgnoresThe66th", "", 0, false, 65, Chars(std::string(66, 'q'), {Enter}),
                 std::string(65, 'q'), 13028}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, LineEditSkipsIgnoredCharactersAndNonExitCombinations) {
  const int32_t ignored[] = {'x', 'y', kListEnd};
  const int32_t scans[] = {28, kListEnd};
  const int32_t chars[] = {13, kListEnd};
  char text[11] = "";
  // Escape is not an exit here and its character is stored like any other.
  Push({'a', 'x', 'y', 'b', 0x1C00, Esc, Enter});
  EXPECT_EQ(LineEdit(text, 10, 10, ignored, scans, chars, 0), 13028);
  EXPECT_STREQ(text, "ab\x1b");
}

TEST_F(WidgetTest, InsertKeyTogglesModeAndCursorShape) {
  char text[11] = "abc";
  Push({Ins, 'X', Enter});
  EXPECT_EQ(LineEdit(text, 10, 10, nullptr, kScans, kChars, 0), 13028);
  EXPECT_STREQ(text, "Xabc");
  EXPECT_TRUE(LineEditInsertMode());  // lasts beyond the call
  EXPECT_EQ(DisplayGetCursorShape(), CursorShape::Block);
  Push({Ins, Enter});
  LineEdit(text, 10, 10, nullptr, kScans, kChars, 0);
  EXPECT_FALSE(LineEditInsertMode());
  EXPECT_NE(DisplayGetCursorShape(), CursorShape::Hidden);
}

TEST_F(WidgetTest, LineEditDrawsInCurrentAttributeAndScrollsWideText) {
  ConSetAttribute(0x1F);
  char text[21] = "";
  ConGotoXY(5, 3);
  Type("abcdefgh");
  Push({Enter});
  LineEdit(text, 20, 5, nullptr, kScans, kChars, 0);
  // The cursor after "h" is the fifth cell: "efgh" shows, then the blank.
  EXPECT_EQ(Row(3), "    efgh");
  EXPECT_EQ(AttrAt(5, 3), 0x1F);
  EXPECT_EQ(AttrAt(9, 3), 0x1F);
  Push({Home, Enter});
  ConGotoXY(5, 3);
  LineEdit(text, 20, 5, nullptr, kScans, kChars, 8);
  EXPECT_EQ(Row(3), "    abcde");
  // A deletion wipes the cell the text no longer covers (the blank drawn
  // after "abc" at the start stays).
  DisplayFillCells(2, 0, '.', 7, 80);
  std::strcpy(text, "abc");
  ConGotoXY(1, 3);
  Push({Del, Enter});
  LineEdit(text, 10, 10, nullptr, kScans, kChars, 0);
  EXPECT_EQ(Row(3).substr(0, 6), "bc  ..");
}

class PromptTest : public WidgetTest {
 protected:
  char text[81] = "keep";
};

TEST_F(PromptTest, EscapeRestoresTextAndScreen) {
  std::vector<std::string> before;
  for (int r = 0; r < 25; ++r) before.push_back(DisplayRowText(r));
  // F3 opens the file navigator; Escape there leaves the field as it was.
  Push({Backspace, 'x', F3, Esc, 'y', Esc});
  EXPECT_EQ(Prompt(text, "Name", 10), -1);
  EXPECT_STREQ(text, "keep");
  for (int r = 0; r < 25; ++r) EXPECT_EQ(DisplayRowText(r), before[r]) << r;
  EXPECT_EQ(gWindowStack.count, 0);
}

TEST_F(PromptTest, EnterAcceptsAndFileKeysContinue) {
  Push({'x', F3, Esc, AltN, Esc, 'y', Enter});
  EXPECT_EQ(Prompt(text, "Name", 10), 0);
  EXPECT_STREQ(text, "keepxy");
  Push({Backspace, PadEnter});
  EXPECT_EQ(Prompt(text, "Name", 10), 0);
  EXPECT_STREQ(text, "keepx");
}

TEST_F(PromptTest, F3FillsTheFieldWithThePickedFile) {
  TempDir dir;
  WriteFileBytes(dir.File("a b;c.txt"), "x");
  ScopedChdir cd(dir.path());
  // In the navigator's file list a letter selects the first file starting
  // with it, and Enter picks it.
  Push({F3, 'a', Enter, Enter});
  EXPECT_EQ(Prompt(text, "Name", 10), 0);
  EXPECT_EQ(std::string(text), dir.File("a b;c.txt"));
}

// The prompt's text holds 80 characters in a field of 65 cells: a longer
// path picked with F3 or typed is kept whole and the field scrolls.
TEST_F(PromptTest, TextLongerThanTheFieldIsKeptAndScrolls) {
  TempDir dir;
  std::string name = "a" + std::string(74 - dir.path().size(), 'n') + ".txt";
  WriteFileBytes(dir.File(name), "x");
  ScopedChdir cd(dir.path());
  ASSERT_EQ(dir.File(name).size(), 80u);
  Push({F3, 'a', Enter, Enter});
  EXPECT_EQ(Prompt(text, "Name", 10), 0);
  EXPECT_EQ(std::string(text), dir.File(name));

  std::strcpy(text, std::string(70, 'k').c_str());
  Type("0123456789z");  // the eleventh character is one too many
  Push({Enter});
  StartRecording();
  EXPECT_EQ(Prompt(text, "Name", 10), 0);
  EXPECT_EQ(std::string(text), std::string(70, 'k') + "0123456789");
  // With the cursor after the 80th character the field shows the last 64
  // characters and the cursor cell, inside the box.
  std::vector<std::string> shown = FirstSeen("k0123456789 ");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[11].substr(4, 71), "\xB3 >" + std::string(54, 'k') + "0123456789   \xB3");
}

TEST_F(PromptTest, DrawsFieldInFramedWindow) {
  std::strcpy(text, "ab");
  StartRecording();
  Push({Esc});
  Prompt(text, "Name", 10);
  // The first screen showing the text in the field holds the whole box
  // (closing the window restores one row at a time).
  std::vector<std::string> shown = FirstSeen(" >ab ");
  ASSERT_FALSE(shown.empty());
  auto row = [&](int r) { return shown[r - 1]; };
  EXPECT_EQ(row(10).substr(4, 12), "\xD5\xCD\xCD\xCD\xCD Name \xCD");
  EXPECT_EQ(row(10)[74], '\xB8');
  EXPECT_EQ(row(12).substr(4, 71), "\xB3 >ab " + std::string(62, '\xB1') + "  \xB3");
  EXPECT_EQ(row(14)[4], '\xD4');
}

struct PickCase {
  const char* name;
  int fg, bg;
  std::vector<uint16_t> keys;
  int wantFg, wantBg;
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class ColorPickerKeys : public WidgetTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ColorPickerKeys, Chooses) {
  const PickCase& c = GetParam();
  int fg = c.fg, bg = c.bg;
  for (uint16_t k : c.keys) KeyboardPush(k);
  ColorPicker(&fg, &bg, 10, 5, 7, 0, 15, 1, "Colours");
  EXPECT_EQ(fg, c.wantFg);
  EXPECT_EQ(bg, c.wantBg);
  EXPECT_EQ(gWindowStack.count, 0);
}

TEST_F(WidgetTest, ColorPickerMarksAndPaddedNames) {
  int fg = 13, bg = 0;  // Light Magenta, then Yellow, a shorter name
  StartRecording();
  Push({Right, Down, Enter});
  ColorPicker(&fg, &bg, 10, 5, 7, 0, 15, 1, "Colours");
  // Inside the window: columns 11..44, rows 6..14.
  std::vector<std::string> first = FirstSeen("on Black");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[5].substr(10, 34), std::string(32, '\xDB') + "  ");
  EXPECT_EQ(first[6].substr(10, 34), std::string(26, ' ') + "\x18    \x1A\xDB ");  // marks: fg 13, bg 0
  EXPECT_EQ(first[11].substr(11, 28), "Color : Light Magenta       ");
  EXPECT_EQ(first[12].substr(19, 20), "on Black            ");
  std::vector<std::string> next = FirstSeen("on Blue ");
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[6].substr(10, 34), std::string(28, ' ') + "\x18  \x20\xDB ");  // fg 14; old marks gone
  EXPECT_EQ(next[7].substr(41, 3), "\x1A\xDB ");
  EXPECT_EQ(next[11].substr(11, 28), "Color : Yellow              ");
  EXPECT_EQ(next[12].substr(19, 20), "on Blue             ");
}

INSTANTIATE_TEST_SUITE_P(Keys, ColorPickerKeys,
                         ::testing::Values(PickCase{"RightAndDownStep", 7, 1, {Right, Right, Down, Enter}, 9, 2},
                                           PickCase{"ForegroundWraps", 0, 0, {Left, PadEnter}, 15, 0},
                                           PickCase{"ForegroundWrapsForward", 15, 0, {Right, Enter}, 0, 0},
                                           PickCase{"BackgroundWraps", 3, 0, {Up, Enter}, 3, 7},
                                           PickCase{"BackgroundWrapsForward", 3, 7, {Down, Enter}, 3, 0},
                                           PickCase{"EscapeKeepsChoice", 1, 1, {Right, 'x', Esc}, 2, 1}),
                         [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

}  // namespace
