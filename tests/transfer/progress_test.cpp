// Figures of the progress display, and the watchdog of the transfers inside
// the terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "transfer/progress.h"
#include "transfer/progress_events.h"

namespace {

TEST(Progress, BarAndByteFigures) {
  EXPECT_EQ(ProgressBarValue(1000, 3000), 6);
  EXPECT_EQ(ProgressBarValue(0, 0), 0);
  EXPECT_EQ(ProgressBarValue(3000, 3000), 20);
  EXPECT_EQ(ProgressBarValue(2999, 3000), 19);
  EXPECT_EQ(ProgressBytesText(999, 1000), "999 of 1,000");
  EXPECT_EQ(ProgressBytesText(12345678, -1), "12,345,678");
  // Figures are never cut: too long in bytes, both go to K (or M, ...).
  EXPECT_EQ(ProgressBytesText(12345678, 20000000), "12,056K of 19,531K");
  EXPECT_EQ(ProgressBytesText(9999, 9999999), "9K of 9,765K");
  EXPECT_EQ(ProgressBytesText(1L << 50, -1), "1,099,511,627,776K");
}

// The watchdog inside the terminal takes keys until ESC, which stops the
// transfer (and what waits behind it goes too); other keys are dropped.
// The engine's own ESC test takes ESC only when it is the next key and
// leaves every other key waiting.
struct KeyCase {
  const char* name;
  std::vector<uint16_t> keys;
  TransferStop poll;
  bool escPressed;
  size_t leftByEscTest;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

constexpr uint16_t kEsc = 0x011B;

class WatchdogKeys : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    gConfig.Options.IgnoreCarrier = 1;
    KeyboardFlush();
  }
  void TearDown() override {
    KeyboardFlush();
    gConfig = saved_;
  }
  Config saved_;
};

size_t KeysWaiting() {
  std::vector<uint16_t> keys;
  uint16_t key;
  while (KeyboardPeek(&key)) {
    KeyboardRead(&key, 0);
    keys.push_back(key);
  }
  for (uint16_t k : keys) KeyboardPush(k);
  return keys.size();
}

TEST_P(WatchdogKeys, TakesKeysUntilEsc) {
  const KeyCase& c = GetParam();
  ProgressEvents events;
  for (uint16_t key : c.keys) KeyboardPush(key);
  EXPECT_EQ(events.EscPressed(), c.escPressed);
  EXPECT_EQ(KeysWaiting(), c.leftByEscTest);
  KeyboardFlush();
  for (uint16_t key : c.keys) KeyboardPush(key);
  EXPECT_EQ(events.Poll(), c.poll);
  EXPECT_EQ(KeysWaiting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchdogKeys,
    ::testing::Values(KeyCase{"NoKey", {}, TransferStop::None, false, 0},
                      KeyCase{"EscAlone", {kEsc}, TransferStop::Escape, true, 0},
                      KeyCase{"EscFirst", {kEsc, 'a', 'b'}, TransferStop::Escape, true, 2},
                      KeyCase{"EscBehindOtherKeys", {'a', kEsc, 'b'}, TransferStop::Escape, false, 3},
                      KeyCase{"OtherKeysOnly", {'a', 'b'}, TransferStop::None, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// No line is open, so there is no carrier: the watchdog stops the transfer
// once (a second poll of the same transfer goes on), and never with
// IgnoreCarrier set.
TEST(Watchdog, LostCarrierStopsTheTransferOnce) {
  Config saved = gConfig;
  KeyboardFlush();
  ASSERT_FALSE(PortModemStatus() & kSignalCarrier);
  ASSERT_EQ(PortQueued(), 0);
  gConfig.Options.IgnoreCarrier = 0;
  ProgressEvents events;
  EXPECT_EQ(events.Poll(), TransferStop::CarrierLost);
  EXPECT_EQ(events.Poll(), TransferStop::None);
  EXPECT_EQ(ProgressEvents().Poll(), TransferStop::CarrierLost);
  gConfig.Options.IgnoreCarrier = 1;
  EXPECT_EQ(ProgressEvents().Poll(), TransferStop::None);
  gConfig = saved;
}

}  // namespace
