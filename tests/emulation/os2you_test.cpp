// The OS2You remote keyboard: the key table, Alt-minus toggling, and what
// goes to the host in each mode.
#include <gtest/gtest.h>

#include <set>

#include "platform/keyboard.h"
#include "support/emulation_fixture.h"

namespace {

TEST(Os2YouKeys, TableHolds88DistinctKeysEndedByZero) {
  std::set<uint16_t> keys;
  for (int i = 0; i < kOs2YouRemoteKeyCount; ++i) {
    EXPECT_NE(Os2YouRemoteKeys[i].key, 0) << i;
    EXPECT_EQ(Os2YouRemoteKeys[i].bytes[0], '\x1b') << i;
    keys.insert(Os2YouRemoteKeys[i].key);
  }
  EXPECT_EQ(keys.size(), 88u);
  EXPECT_EQ(Os2YouRemoteKeys[kOs2YouRemoteKeyCount].key, 0);
  EXPECT_EQ(Os2YouRemoteKeys[0].key, 0x1E00);   // Alt-A first
  EXPECT_EQ(Os2YouRemoteKeys[25].key, 0x2C00);  // Alt-Z
  EXPECT_EQ(Os2YouRemoteKeys[87].key, 0x8C00);  // Alt-F12 last
}

class Os2YouKeyboard : public EmulationTest {
 protected:
  void SetUp() override {
    EmulationTest::SetUp();
    Select(2);
  }
  // Alt-minus; a key waiting ends the status pop-up's pause at once.
  static void ToggleRemote() {
    KeyboardPush(' ');
    EXPECT_EQ(EmuKey(kKeyAltMinus), kKeyAltMinus);
    KeyboardFlush();
  }
};

TEST_F(Os2YouKeyboard, RemoteKeysSendTheirCodes) {
  ToggleRemote();
  struct {
    uint16_t key;
    std::string sent;
  } cases[] = {
      {0x1E00, "\x1b" "A"},          {0x2C00, "\x1b" "Z"},          {0x1F00, "\x1b" "S"},
      {0x011B, "\x1b\x1b"},          {0x0F00, "\x1bt"},             {0x4800, "\x1bw"},
      {0x4D00, "\x1b>"},             {0x4B00, "\x1b<"},             {0x5000, "\x1bz"},
      {0x2E03, "\x1b" "c"},          {0x5100, "\x1bn"},             {0x8300, "\x1by"},
      {0x3B00, "\x1b" "1"},          {0x4400, "\x1b" "0"},          {0x8500, "\x1b-"},
      {0x8600, "\x1b="},             {0x5400, "\x1bs\x1b!"},        {0x8800, "\x1bs\x1b+"},
      {0x5900, "\x1bs\x1b^"},        {0x5E00, "\x1bl\x1b!"},        {0x8A00, "\x1bl\x1b+"},
      {0x6D00, "\x1b" "a\x1b^"},     {0x8C00, "\x1b" "a\x1b+"},
  };
  for (const auto& c : cases) {
    host.Clear();
    EXPECT_EQ(EmuKey(c.key), 0) << std::hex << c.key;
    const std::vector<RecordingEmuHost::Sent> expected = {{c.sent, 10}};
    EXPECT_EQ(host.keys, expected) << std::hex << c.key;
  }
  // Keys outside the table go on to the key path.
  host.Clear();
  EXPECT_EQ(EmuKey(0x1E61), 0x1E61);
  EXPECT_TRUE(host.keys.empty());
}

// Through the program's own host: a code with a caret goes out on the line
// as it is, with the pacing after each byte.
TEST_F(Os2YouKeyboard, RemoteKeyGoesOutOnTheLine) {
  OpenLine();
  ToggleRemote();
  pauses.clear();
  EXPECT_EQ(EmuKey(0x5900), 0);  // Shift-F6
  EXPECT_EQ(Sent(), "\x1bs\x1b^");
  EXPECT_EQ(pauses, std::vector<int>(4, 10));
}

TEST_F(Os2YouKeyboard, AltMinusTwiceReturnsToLocal) {
  EXPECT_EQ(EmuKey(0x8800), 0x8800);  // Shift-F12 stays local at first
  ToggleRemote();
  EXPECT_EQ(gOs2You.remoteKeyboard, 1);
  ToggleRemote();
  EXPECT_EQ(gOs2You.remoteKeyboard, 0);
  EXPECT_EQ(EmuKey(0x8800), 0x8800);
  EXPECT_TRUE(host.keys.empty());
}

TEST_F(Os2YouKeyboard, EverySelectionStartsLocal) {
  ToggleRemote();
  Select(2);
  EXPECT_EQ(EmuKey(0x4800), 0x4800);
  EXPECT_TRUE(host.keys.empty());
}

}  // namespace
