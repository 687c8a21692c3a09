// The scroll-back viewer: search, block save, quoting, the empty buffer, the
// time column and the jump to a time.
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "capture/scrollback.h"
#include "capture/scrollback_view.h"
#include "config/config.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

// Today at hh:mm:ss, local time, as the scroll-back stamps lines.
uint32_t Today(int hh, int mm, int ss) {
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_hour = hh;
  day.tm_min = mm;
  day.tm_sec = ss;
  day.tm_isdst = -1;
  return static_cast<uint32_t>(std::mktime(&day));
}

// The fixture's lines arrive every 30 seconds from 09:00:30 (line n at
// 09:00:00 + 30 n): line 10 at 09:05:00, line 17 at 09:08:30, line 40 at 09:20:00.
uint32_t gArrival = 0;
uint32_t FakeClock() { return gArrival; }

class ScrollbackViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    ConfigSetCreationDefaults(0, 25);
    DisplaySetRows(25);
    KeyboardFlush();
    ScrollbackReset();
    gScrollbackView = ScrollbackViewState{};
    ScrollbackSetClock(FakeClock);
    for (int i = 1; i <= 40; ++i) {
      gArrival = Today(9, 0, 0) + 30 * i;
      ScrollbackAdd(("line " + std::to_string(i) + "   ").c_str());
    }
  }
  void TearDown() override {
    ScrollbackSetClock(nullptr);
    ScrollbackReset();
    KeyboardFlush();
    cd_.reset();
  }
  static void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) KeyboardPush(k);
  }

  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_F(ScrollbackViewTest, FindIgnoresCaseAndFallsBackToTheOldest) {
  ScrollbackAdd("xx ABC yy");
  ScrollbackAdd("after");
  EXPECT_EQ(ScrollbackFind(gScrollback.newest, "abc")->text, "xx ABC yy");
  EXPECT_EQ(ScrollbackFind(gScrollback.newest, "no such text"), gScrollback.oldest);
  EXPECT_EQ(ScrollbackFind(gScrollback.newest, "LINE 3")->text, "line 39   ");  // the nearest older match
}

// S, then the prompt: the offered name is cleared and ours typed; Escape
// leaves the viewer afterwards.
void SaveAs(const std::string& name) {
  KeyboardPush(0x1F73);
  for (int b = 0; b < 80; ++b) KeyboardPush(0x0E08);
  for (char c : name) KeyboardPush(static_cast<uint16_t>(static_cast<uint8_t>(c)));
  KeyboardPush(0x1C0D);
  KeyboardPush(0x011B);
}

TEST_F(ScrollbackViewTest, BlockSaveFromTheViewer) {
  // The current line starts 23 lines before the newest (line 17); mark 17..19.
  Keys({0x3062, 0x5000, 0x5000, 0x1265});
  SaveAs(dir_.File("block.txt"));
  ScrollbackView();
  EXPECT_EQ(ReadFileBytes(dir_.File("block.txt")), "Kestrune Scroll-Back Save\n\nline 17\nline 18\nline 19\n");
}

TEST_F(ScrollbackViewTest, SaveWithEndAboveBeginSavesEverything) {
  gScrollbackView.begin = 20;
  gScrollbackView.end = 10;
  SaveAs(dir_.File("all.txt"));
  ScrollbackView();
  std::string saved = ReadFileBytes(dir_.File("all.txt"));
  EXPECT_EQ(saved.rfind("Kestrune Scroll-Back Save\n\nline 1\n", 0), 0u);
  EXPECT_NE(saved.find("line 40\n"), std::string::npos);
}

TEST_F(ScrollbackViewTest, QuoteSendsPrefixedLinesAndSwapsMarks) {
  SocketPeer peer(dir_.File("line.sock"));
  gConfig.Line.Port = 9;
  std::strcpy(gConfig.Line.PipeName, peer.path().c_str());
  gConfig.Options.QuotePacing = 0;
  PortOpen(9, 0, 0, 8, 1);
  ASSERT_TRUE(peer.Accept());
  ScrollbackQuote(ScrollbackLineNumbered(12), ScrollbackLineNumbered(10));
  EXPECT_EQ(peer.Receive(27), ">line 10\r>line 11\r>line 12\r");
  // A key waiting stops the quotation before the next line.
  KeyboardPush(0x3920);
  ScrollbackQuote(ScrollbackLineNumbered(1), ScrollbackLineNumbered(40));
  EXPECT_EQ(peer.Receive(1, 300), "");
  PortClose();
}

// Waits (up to two seconds) until row `row` of the display starts with text.
bool WaitRow(int row, const std::string& text) {
  for (int i = 0; i < 2000; ++i) {
    if (DisplayRowText(row).rfind(text, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) rows.push_back(DisplayRowText(r));
  return rows;
}

// T puts each line's arrival time before it, the text shifted right and the
// current line's marker in the blank after the time; T again takes it away.
TEST_F(ScrollbackViewTest, TimeColumnShowsWhenEachLineArrived) {
  std::vector<std::string> plain, timed, back;
  std::thread reader([&] {
    WaitRow(1, "line 18");
    plain = Rows();
    KeyboardPush(0x1474);  // t
    WaitRow(1, "09:09:00 line 18");
    timed = Rows();
    KeyboardPush(0x1454);  // T
    WaitRow(1, "line 18");
    back = Rows();
    KeyboardPush(0x011B);
  });
  ScrollbackView();
  reader.join();
  ASSERT_EQ(timed.size(), 25u);
  EXPECT_EQ(timed[0].substr(0, 16), "09:08:30\x10line 17");
  EXPECT_EQ(timed[1].substr(0, 16), "09:09:00 line 18");
  EXPECT_EQ(timed[23].substr(0, 16), "09:20:00 line 40");
  ASSERT_EQ(back.size(), 25u);
  EXPECT_EQ(back[0].substr(0, 8), "\x10ine 17 ");
  EXPECT_EQ(back[23].substr(0, 8), "line 40 ");
  // The help row names both new keys.
  EXPECT_NE(plain[24].find("[T]imes"), std::string::npos);
  EXPECT_NE(plain[24].find("[J]ump to time"), std::string::npos);
}

TEST_F(ScrollbackViewTest, SaveWithTheTimeColumnCarriesTheTimes) {
  // T, then mark 17..18 as a block and save it; then all lines with times off.
  Keys({0x1474, 0x3062, 0x5000, 0x1265});
  SaveAs(dir_.File("timed.txt"));
  ScrollbackView();
  EXPECT_EQ(ReadFileBytes(dir_.File("timed.txt")),
            "Kestrune Scroll-Back Save\n\n09:08:30 line 17\n09:09:00 line 18\n");
  gScrollbackView.begin = gScrollbackView.end = 0;
  Keys({0x1454});
  SaveAs(dir_.File("plain.txt"));
  ScrollbackView();
  EXPECT_EQ(ReadFileBytes(dir_.File("plain.txt")).rfind("Kestrune Scroll-Back Save\n\nline 1\nline 2\n", 0), 0u);
}

// The first line that arrived at or after the time asked for, today.
TEST_F(ScrollbackViewTest, TimeFindsTheFirstLineAtOrAfterIt) {
  struct Case {
    const char* text;
    int32_t line;  // 0: no line arrived then
  } cases[] = {
      {"09:08:30", 17},  // exactly a line's time
      {"09:08:31", 18},  // between two lines: the later one
      {"9:05", 10},      {" 09:05 ", 10},
      {"08:00", 1},      // before the first line
      {"09:20:00", 40},  {"09:20:01", 0},  // after the newest line
  };
  uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  for (const Case& c : cases) {
    uint32_t time = 0;
    ASSERT_TRUE(ScrollbackParseTime(c.text, now, &time)) << c.text;
    ScrollbackLine* line = ScrollbackFindTime(time);
    if (c.line == 0)
      EXPECT_EQ(line, nullptr) << c.text;
    else
      EXPECT_EQ(line ? line->number : 0, c.line) << c.text;
  }
  for (const char* bad : {"", "9", "24:00", "09:60", "09:05:60", "9:5", "09:05:", "09:05:00:00", "0905", "ab:cd",
                          "-1:30", "123:00"}) {
    uint32_t time = 0;
    EXPECT_FALSE(ScrollbackParseTime(bad, now, &time)) << bad;
  }
}

// J asks for a time (offering the current line's) and the page moves to the
// line found, with it as the current line on top; a time after every line
// leaves the current line and says so on the status row.
TEST_F(ScrollbackViewTest, JumpToTimeFromTheViewer) {
  auto jump = [](const char* time) {
    KeyboardPush(0x246A);
    for (int b = 0; b < 10; ++b) KeyboardPush(0x0E08);
    for (const char* c = time; *c; ++c) KeyboardPush(static_cast<uint16_t>(static_cast<uint8_t>(*c)));
    KeyboardPush(0x1C0D);
  };
  std::vector<std::string> landed, missed;
  std::thread reader([&] {
    WaitRow(1, "line 18");
    jump("9:05");
    WaitRow(0, "\x10ine 10");
    landed = Rows();
    jump("23:59");
    WaitRow(24, "\xB1 No line");
    missed = Rows();
    KeyboardPush(0x011B);
  });
  ScrollbackView();
  reader.join();
  ASSERT_EQ(landed.size(), 25u);
  EXPECT_EQ(landed[0].substr(0, 7), "\x10ine 10");
  EXPECT_EQ(landed[1].substr(0, 7), "line 11");
  ASSERT_EQ(missed.size(), 25u);
  EXPECT_EQ(missed[0].substr(0, 7), "\x10ine 10");
  EXPECT_EQ(missed[24].rfind("\xB1 No line arrived at or after that time today.", 0), 0u);
}

// The viewer opens on the newest page: 40 lines on 24 rows show 17 to 40,
// the current line (marked) on top; End keeps the newest line on the bottom.
TEST_F(ScrollbackViewTest, OpensOnTheNewestPage) {
  std::vector<std::string> opened, atEnd;
  // Waits (up to two seconds) until the page shows a line somewhere.
  auto waitDrawn = [](const char* text) {
    for (int i = 0; i < 2000; ++i) {
      for (int r = 0; r < 24; ++r)
        if (DisplayRowText(r).find(text) != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  std::thread reader([&] {
    waitDrawn("ine ");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int r = 0; r < 24; ++r) opened.push_back(DisplayRowText(r));
    KeyboardPush(0x4F00);  // End
    waitDrawn("\x10ine 40");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int r = 0; r < 24; ++r) atEnd.push_back(DisplayRowText(r));
    KeyboardPush(0x011B);
  });
  ScrollbackView();
  reader.join();
  ASSERT_EQ(opened.size(), 24u);
  EXPECT_EQ(opened[0].substr(0, 7), "\x10ine 17");
  EXPECT_EQ(opened[1].substr(0, 7), "line 18");
  EXPECT_EQ(opened[23].substr(0, 7), "line 40");
  ASSERT_EQ(atEnd.size(), 24u);
  EXPECT_EQ(atEnd[0].substr(0, 7), "line 17");
  EXPECT_EQ(atEnd[23].substr(0, 7), "\x10ine 40");
}

TEST_F(ScrollbackViewTest, EmptyBufferSaysSo) {
  ScrollbackReset();
  DisplayFillCells(0, 0, 'Z', 7, 80);
  std::thread reader([] {
    while (DisplayRowText(0).rfind("Nothing in scroll-back.", 0) != 0) std::this_thread::yield();
    KeyboardPush(0x011B);
  });
  ScrollbackView();
  reader.join();
  EXPECT_EQ(DisplayRowText(0), std::string(80, 'Z'));  // the screen is restored
}

}  // namespace
