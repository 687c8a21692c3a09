// The string watch and the phone number detector of the receive path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/receive_filter.h"
#include "core/session.h"
#include "platform/keyboard.h"
#include "transfer/front_end.h"

namespace {

void StartWatch(std::initializer_list<const char*> strings) {
  gWatch.count = 0;
  for (const char* s : strings) std::strcpy(gWatch.strings[gWatch.count++], s);
  for (int& p : gWatch.position) p = 0;
  gWatch.found = 0;
  gWatch.active = 1;
}

void FeedWatch(const std::string& text) {
  for (char c : text) ReceiveFilter(static_cast<uint8_t>(c));
}

TEST(StringWatch, MatchesIgnoringCaseAndRestarts) {
  StartWatch({"login"});
  FeedWatch("LLOGIN:");
  EXPECT_EQ(gWatch.found, 1);
  EXPECT_EQ(gWatch.active, 0);
}

TEST(StringWatch, LaterStringWinsOnTheSameByte) {
  StartWatch({"abc", "bc", "zzz"});
  FeedWatch("xabc");
  EXPECT_EQ(gWatch.found, 2);
}

TEST(StringWatch, NoBacktrackingBeyondTheCurrentByte) {
  StartWatch({"aab"});
  FeedWatch("aaab");  // after "aa" fails on 'a', only that 'a' restarts
  EXPECT_EQ(gWatch.found, 0);
  FeedWatch("aab");
  EXPECT_EQ(gWatch.found, 1);
}

TEST(StringWatch, EmptyStringFoundOnFirstByte) {
  StartWatch({""});
  FeedWatch("x");
  EXPECT_EQ(gWatch.found, 1);
}

// A script's wait hands keys typed meanwhile to the key action the terminal
// installs, and ends when a watched string is received.
TEST(StringWatch, WaitGivesTypedKeysToTheKeyAction) {
  static std::vector<uint16_t> acted;
  acted.clear();
  bool exiting = ExitRequested.exchange(false);  // left set by stopped terminal threads
  StartWatch({"ok"});
  // The "key path" takes the key, and the far side answers it.
  WatchSetKeyAction([]() -> uint16_t {
    uint16_t code = 0;
    if (KeyboardRead(&code, 0)) acted.push_back(code);
    FeedWatch("OK");
    return code;
  });
  KeyboardFlush();
  KeyboardPush(0x1E61);
  EXPECT_EQ(WatchWait(5), 0);
  EXPECT_EQ(acted, std::vector<uint16_t>{0x1E61});
  WatchSetKeyAction(nullptr);
  RxGate.Post();  // the wait leaves the display gate closed
  ExitRequested = exiting;
}

std::vector<std::pair<std::string, std::string>> gOffers;
void RecordOffer(const char* name, const char* number) { gOffers.emplace_back(name, number); }
bool KnownNumber(const char* number) { return std::strcmp(number, "555-0000") == 0; }

class NumberDetectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gWatch.active = 0;
    gOffers.clear();
    gNumberDetector.position = 0;
    NumberDetectSetOffer(RecordOffer, KnownNumber);
  }
  void TearDown() override { NumberDetectSetOffer(nullptr, nullptr); }
  static void Feed(const std::string& s) {
    for (char c : s) ReceiveFilter(static_cast<uint8_t>(c));
  }
};

TEST_F(NumberDetectTest, AnnouncedNumberIsOffered) {
  Feed(":::>Main BBS <#>555-1234\r");
  ASSERT_EQ(gOffers.size(), 1u);
  EXPECT_EQ(gOffers[0].first, "Main BBS");
  EXPECT_EQ(gOffers[0].second, "555-1234");
}

TEST_F(NumberDetectTest, OnlyLinesStartingTheBufferCount) {
  Feed("xx:::>Main BBS <#>555-1234\r");
  Feed("plain line\n");
  EXPECT_TRUE(gOffers.empty());
}

TEST_F(NumberDetectTest, KnownNumbersAreNotOffered) {
  Feed(":::>Home <#>555-0000\n");
  EXPECT_TRUE(gOffers.empty());
  Feed(":::>A <#>1<#>2\n");  // the last marker splits
  ASSERT_EQ(gOffers.size(), 1u);
  EXPECT_EQ(gOffers[0].first, "A <#>");
  EXPECT_EQ(gOffers[0].second, "2");
}

TEST_F(NumberDetectTest, LongLinesWrapWithoutOverrun) {
  Feed(std::string(200, 'q'));
  Feed("\r");
  EXPECT_TRUE(gOffers.empty());
  EXPECT_EQ(gNumberDetector.position, 0);
}

// The display thread hands the watchers the bytes between line ends and
// '*' a run at a time; the number detector's line and the automatic
// download's line must end up as byte-by-byte feeding leaves them, from any
// starting place and for runs shorter and longer than the line.
TEST_F(NumberDetectTest, RunsLeaveTheWatchersAsBytesDo) {
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('A' + (i * 7) % 26));
  for (size_t before : {0u, 1u, 39u, 79u, 80u, 81u, 123u}) {
    for (size_t length : {0u, 1u, 40u, 79u, 80u, 81u, 159u, 160u, 161u, 250u}) {
      SCOPED_TRACE("before " + std::to_string(before) + ", run " + std::to_string(length));
      const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
      auto reset = [] {
        Feed("\r");
        gNumberDetector.position = 0;
        std::memset(gNumberDetector.line, 0, sizeof gNumberDetector.line);
      };
      reset();
      Feed(text.substr(0, before));
      for (size_t i = 0; i < length; ++i) ReceiveFilter(bytes[before + i]);
      NumberDetector byBytes = gNumberDetector;
      std::string autoByBytes(gTransfer.autoLine, static_cast<size_t>(gTransfer.autoLength));

      reset();
      Feed(text.substr(0, before));
      ReceiveFilterRun(bytes + before, length);
      EXPECT_EQ(gNumberDetector.position, byBytes.position);
      EXPECT_EQ(std::string(gNumberDetector.line, sizeof gNumberDetector.line),
                std::string(byBytes.line, sizeof byBytes.line));
      EXPECT_EQ(std::string(gTransfer.autoLine, static_cast<size_t>(gTransfer.autoLength)), autoByBytes);
    }
  }
  // An announcement that arrives as one run is still found at its line end.
  Feed("\r");
  const std::string line = ":::>Main BBS <#>555-1234";
  ReceiveFilterRun(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  Feed("\r");
  ASSERT_EQ(gOffers.size(), 1u);
  EXPECT_EQ(gOffers[0].second, "555-1234");
}

}  // namespace
