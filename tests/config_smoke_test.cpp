/*
 * Checks that the Config type seen through core/config.h is the full 9354-byte record.
 */
#include <gtest/gtest.h>
#include "core/config.h"
TEST(ConfigSmoke, Size) { EXPECT_EQ(sizeof(Config), 9354u); }
