// The string watch and the phone number detector of the receive path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/receive_filter.h"
#include "core/session.h"
#include "platform/keyboard.h"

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

}  // namespace
