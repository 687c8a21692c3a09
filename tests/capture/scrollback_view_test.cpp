// The scroll-back viewer: search, block save, quoting and the empty buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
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

class ScrollbackViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    ConfigSetCreationDefaults(0, 25);
    DisplaySetRows(25);
    KeyboardFlush();
    ScrollbackReset();
    gScrollbackView = ScrollbackViewState{};
    for (int i = 1; i <= 40; ++i) ScrollbackAdd(("line " + std::to_string(i) + "   ").c_str());
  }
  void TearDown() override {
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
