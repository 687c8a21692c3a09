// How the line builder ends lines and what reaches the scroll-back and the
// capture outputs.
#include <gtest/gtest.h>

#include "capture/capture_output.h"
#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"

namespace {

// Tests the line builder: characters given to LbPutChar and each LbEndLine end up as lines in the
// scroll-back and as text in a capture sink. Each test starts from the creation defaults, with
// wrap on, an empty scroll-back and a sink that appends to gCaptured. TearDown removes the sink.
// Lines() reads the scroll-back from oldest to newest through the next links.
std::string gCaptured;

void SinkText(const char* text) { gCaptured += text; }
void SinkLineEnd() { gCaptured += "\n"; }
// Text is appended as given and each line end as "\n", so a test can compare everything captured
// with one string.
const CaptureSink kSink{SinkText, SinkLineEnd};

class LineBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigSetCreationDefaults(0, 25);
    LbReset();
    LbSetWrap(1);
    ScrollbackReset();
    gCaptured.clear();
    CaptureSetSink(&kSink);
  }
  void TearDown() override {
    CaptureSetSink(nullptr);
    ScrollbackReset();
  }
  static void Put(const std::string& s) {
    for (char c : s) LbPutChar(static_cast<uint8_t>(c));
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (ScrollbackLine* l = gScrollback.oldest; l; l = l->next) out.push_back(l->text);
    return out;
  }
};

// Four line ends after "one" store only one empty line, so the newest line, "two", gets number 3.
TEST_F(LineBuilderTest, EmptyLinesInARowBecomeOne) {
  Put("one");
  LbEndLine();
  LbEndLine();
  LbEndLine();
  LbEndLine();
  Put("two");
  LbEndLine();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(gCaptured, "one\n\ntwo\n");
  EXPECT_EQ(gScrollback.newest->number, 3);
}

// With wrap on, 100 characters fill one 80-column scroll-back line and leave 20 on the next. The
// capture still gets one unbroken line.
TEST_F(LineBuilderTest, WrapSplitsLongLinesWithoutALineEnd) {
  Put(std::string(100, 'x'));
  LbEndLine();
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(80, 'x'), std::string(20, 'x')}));
  EXPECT_EQ(gCaptured, std::string(100, 'x') + "\n");
}

TEST_F(LineBuilderTest, WithoutWrapTheLineKeeps80Characters) {
  LbSetWrap(0);
  Put(std::string(80, 'a') + "bc");
  LbEndLine();
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].size(), 80u);
  EXPECT_EQ(Lines()[0].substr(0, 79), std::string(79, 'a'));
}

TEST_F(LineBuilderTest, TrailingSpacesStayInScrollbackButNotInCapture) {
  Put("ab");
  // Moving to column 10 pads "ab" with 8 spaces in the scroll-back, while the capture drops them.
  LbSetColumn(10);
  LbEndLine();
  EXPECT_EQ(Lines()[0], "ab        ");
  EXPECT_EQ(gCaptured, "ab\n");
}

TEST_F(LineBuilderTest, ColumnMovesAndClear) {
  Put("hello");
  // Backing up past the start stops at column 1, because columns count from 1.
  LbBack(10);
  EXPECT_EQ(LbColumn(), 1);
  Put("J");
  LbClear();
  Put("xy");
  LbEndLine();
  EXPECT_EQ(Lines()[0], "xy");
  LbPutString("abc");
  EXPECT_EQ(LbColumn(), 4);
  LbCarriageReturn();
  EXPECT_EQ(LbColumn(), 1);
}

TEST_F(LineBuilderTest, ScrollbackOffKeepsCaptureGoing) {
  gConfig.Options.ScrollBack = 0;
  Put("seen");
  LbEndLine();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(gCaptured, "seen\n");
}

}  // namespace

namespace {

TEST(ScrollbackLimit, DropsTheOldestLinesFirst) {
  ConfigSetCreationDefaults(0, 25);
  ScrollbackReset();
  int32_t saved = gScrollback.limit;
  // With a limit of 3, five adds drop "one" and "two". "three" keeps its number 3 and loses its
  // previous link. The saved limit is restored for the other tests.
  gScrollback.limit = 3;
  for (const char* t : {"one", "two", "three", "four", "five"}) ScrollbackAdd(t);
  EXPECT_EQ(gScrollback.lines, 3);
  EXPECT_EQ(gScrollback.oldest->text, "three");
  EXPECT_EQ(gScrollback.oldest->number, 3);
  EXPECT_EQ(gScrollback.oldest->previous, nullptr);
  EXPECT_EQ(gScrollback.newest->number, 5);
  gScrollback.limit = saved;
  ScrollbackReset();
}

}  // namespace
