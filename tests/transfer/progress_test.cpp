// Figures of the progress display.
#include <gtest/gtest.h>

#include "transfer/progress.h"

namespace {

TEST(Progress, BarAndByteFigures) {
  EXPECT_EQ(ProgressBarValue(1000, 3000), 6);
  EXPECT_EQ(ProgressBarValue(0, 0), 0);
  EXPECT_EQ(ProgressBarValue(3000, 3000), 20);
  EXPECT_EQ(ProgressBarValue(2999, 3000), 19);
  EXPECT_EQ(ProgressBytesText(12345678, 20000000), "12,345, of 20,000,");
  EXPECT_EQ(ProgressBytesText(12345678, -1), "12,345,678");
  EXPECT_EQ(ProgressBytesText(999, 1000), "999 of 1,000");
}

}  // namespace
