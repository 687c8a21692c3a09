// Figures of the progress display.
#include <gtest/gtest.h>

#include "config/config.h"
#include "platform/keyboard.h"
#include "transfer/progress.h"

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

// ESC cancels only while an engine runs; after it returns, the window's last
// updates leave a stray ESC alone instead of unwinding past the front end.
TEST(Progress, EscCancelsOnlyWhileATransferRuns) {
  Config saved = gConfig;
  gConfig.Options.IgnoreCarrier = 1;
  KeyboardFlush();
  gProgress.active = false;
  KeyboardPush(0x011B);
  EXPECT_NO_THROW(ProgressErrorCount(0));
  gProgress.active = true;
  KeyboardPush(0x011B);
  EXPECT_THROW(ProgressErrorCount(0), TransferCancelled);
  gProgress.active = false;
  KeyboardFlush();
  gConfig = saved;
}

}  // namespace
