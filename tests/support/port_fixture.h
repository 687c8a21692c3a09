// Fixture for port driver tests: a clean configuration and driver state,
// pauses recorded instead of slept, and everything closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"

class PortFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads from the receive queue until count bytes came or timeoutMs passed.
  static std::string ReceiveCount(size_t count, int timeoutMs = 5000);
  // Waits (generously) for a condition that another thread brings about.
  static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

  static std::vector<int> pauses;
  static std::vector<std::pair<uint8_t, uint8_t>> echoes;

 private:
  Config savedConfig_;
};
