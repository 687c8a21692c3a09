// Capture file, usage log lines, screen dump and the ANSI colour sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_state.h"
#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "emulation/emulation.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/virtual_screen.h"
#include "support/temp_dir.h"

namespace {

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    ConfigSetCreationDefaults(0, 25);
    DisplaySetRows(25);
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    LbReset();
    KeyboardFlush();
  }
  void TearDown() override {
    CaptureTakeNotice();  // the display thread's part, not run here
    KeyboardPush(0x3920);
    CaptureStop();
    KeyboardFlush();
    cd_.reset();
  }
  static void Feed(const std::string& s) {
    for (char c : s) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }
  // Row text of the virtual screen (1-based), trailing blanks removed.
  static std::string ScreenRow(int row) {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c) s[c] = static_cast<char>(gVirtualScreen.cells[(row - 1) * 160 + 2 * c]);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Commands show a pop-up; a waiting key ends its pause.
  static void Quick() { KeyboardPush(0x3920); }

  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_F(CaptureTest, CapturesFinishedLinesWithoutTrailingSpaces) {
  Quick();
  CaptureStart(dir_.File("cap.txt"));
  ASSERT_TRUE(gCaptureState.captureOn);
  Feed("first   \r\nsecond\r\n\r\n\r\n\r\nthird\r\n");
  Feed("partial");
  Quick();
  CaptureStop();
  EXPECT_EQ(ReadFileBytes(dir_.File("cap.txt")), "first\nsecond\n\nthird\n");
}

// A UTF-8 line's text is shown in code page 437 cells and captured as the
// UTF-8 it came as; the line going back to code page 437 captures bytes.
TEST_F(CaptureTest, Utf8LineIsCapturedAsUtf8) {
  Quick();
  CaptureStart(dir_.File("cap.txt"));
  ASSERT_TRUE(gCaptureState.captureOn);
  CaptureSetLineUtf8(true);
  Feed("Gr\x81\xE1" "e \xC4 \xB1\r\n");  // the cells a decoded "Grüße ─ ▒" takes
  CaptureSetLineUtf8(false);
  Feed("\x81\r\n");
  Quick();
  CaptureStop();
  EXPECT_EQ(ReadFileBytes(dir_.File("cap.txt")), "Grüße ─ ▒\n\x81\n");
}

TEST_F(CaptureTest, NewNameWhileCapturingSwitchesFiles) {
  Quick();
  CaptureStart(dir_.File("a.txt"));
  Feed("to a\r\n");
  Quick();
  CaptureStart(dir_.File("b.txt"));
  Feed("to b\r\n");
  EXPECT_EQ(ReadFileBytes(dir_.File("a.txt")), "to a\n");
  Quick();
  CaptureStop();
  EXPECT_EQ(ReadFileBytes(dir_.File("b.txt")), "to b\n");
}

TEST_F(CaptureTest, MissingDirectoryAndFullDiskDoNotStopTheSession) {
  Quick();
  CaptureStart(dir_.File("no/such/dir/cap.txt"));
  EXPECT_FALSE(gCaptureState.captureOn);
  EXPECT_NE(gCaptureState.lastError.find("Cannot open"), std::string::npos);

  // Writes to /dev/full fail with "no space": capture stops and says so.
  Quick();
  CaptureStart("/dev/full");
  ASSERT_TRUE(gCaptureState.captureOn);
  Feed("lost line\r\n");
  EXPECT_FALSE(gCaptureState.captureOn);
  EXPECT_NE(gCaptureState.lastError.find("Capture stopped"), std::string::npos);
  // The notice waits for the display thread, once: the emulation is not fed
  // from inside the line builder, so the next line follows at once.
  EXPECT_EQ(CaptureTakeNotice(), "\r\n[" + gCaptureState.lastError + "]\r\n");
  Feed("still running\r\n");
  EXPECT_EQ(CaptureTakeNotice(), "");
  EXPECT_EQ(ScreenRow(1), "lost line");
  EXPECT_EQ(ScreenRow(2), "still running");
}

// A capture that fails while a line ends puts that line into the scroll-back
// once.
TEST_F(CaptureTest, FailedOutputKeepsTheScrollbackInOrder) {
  for (int emulation : {0, 1, 3}) {
  EmuSelect(emulation);
  LbReset();
  ScrollbackReset();
  gConfig.Options.ScrollBack = 1;
  ScrollbackStart();
  Quick();
  CaptureStart("/dev/full");
  ASSERT_TRUE(gCaptureState.captureOn);
  // Wrapped lines end without a line feed, so the file is not flushed until
  // its buffer fills in the middle of a line's text.
  for (int i = 0; i < 60; ++i) Feed("wrapped " + std::to_string(100 + i) + std::string(69, '.'));
  Feed("second line\r\n");
  std::vector<std::string> lines;
  for (ScrollbackLine* l = gScrollback.oldest; l; l = l->next) {
    std::string t = l->text;
    lines.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
  }
  ASSERT_GE(lines.size(), 3u);
  for (const std::string& line : lines) {
    if (!line.empty()) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
  }
  EXPECT_EQ(lines.back(), "second line");
  ScrollbackReset();
  }
}

TEST(UsageLog, LineFormat) {
  struct tm t{};
  t.tm_wday = 6;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  t.tm_year = 2026 - 1900;
  EXPECT_EQ(LogLine(t, "Capture turned off"), "Sat Dec 05 09:07:03 2026 | Capture turned off\n");
}

TEST_F(CaptureTest, LogGetsLinesForCaptureAndDump) {
  CONFIG_SET_TEXT(gConfig.Options.LogFile, dir_.File("use.log"));
  Quick();
  LogStart(false);
  ASSERT_TRUE(gCaptureState.logOpen);
  Quick();
  CaptureStart(dir_.File("c.txt"));
  ScreenDump(dir_.File("d.scr"));
  Quick();
  LogStop(0);
  std::string log = ReadFileBytes(dir_.File("use.log"));
  for (const char* m : {"| Logging started\n", "| Capture to ", "| Screen dump to ", "| Log off\n"})
    EXPECT_NE(log.find(m), std::string::npos) << m;
  EXPECT_EQ(+gConfig.Options.Log, 0);
}

TEST_F(CaptureTest, DumpRunsFullRowsTogether) {
  DisplayFillCells(0, 0, ' ', 7, 80 * 25);
  std::string full(80, 'x');
  DisplayWriteCells(0, 0, reinterpret_cast<const uint8_t*>(std::string("a\x07" "b\x07").data()), 2);
  for (int c = 0; c < 80; ++c) DisplayFillCells(1, c, 'x', 7, 1);
  DisplayFillCells(2, 0, 'y', 7, 3);
  ScreenDump(dir_.File("dump.scr"));
  std::string dump = ReadFileBytes(dir_.File("dump.scr"));
  EXPECT_EQ(dump.substr(0, 3 + 80 + 4), "ab\n" + full + "yyy\n");
  EXPECT_EQ(dump.size(), 3u + 80u + 4u + 22u);  // the 22 empty rows left
}

TEST(SendAnsi, Sequences) {
  EXPECT_EQ(AnsiColorSequence(12, 1), "\x1b[1;31;44m");
  EXPECT_EQ(AnsiColorSequence(7, 0), "\x1b[0;37;40m");
  EXPECT_EQ(AnsiColorSequence(6, 3), "\x1b[0;33;46m");
}

}  // namespace
