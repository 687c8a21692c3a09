// Port driver test fixture.
#include "support/port_fixture.h"

#include <cstring>

#include "platform/clock.h"
#include "port/port_driver.h"
#include "port/port_state.h"

// These are static so the capture-less lambdas installed in SetUp can reach them.
std::vector<int> PortFixture::pauses;
std::vector<std::pair<uint8_t, uint8_t>> PortFixture::echoes;

void PortFixture::SetUp() {
  // The whole configuration is copied and then zeroed so each test starts from all-zero settings.
  // TearDown restores the copy.
  savedConfig_ = gConfig;
  std::memset(&gConfig, 0, sizeof gConfig);
  pauses.clear();
  echoes.clear();
  PortResetCounters();
  PortSetSleepFunction([](int ms) { pauses.push_back(ms); });
  PortSetEchoHandler([](uint8_t raw, uint8_t ch) { echoes.emplace_back(raw, ch); });
}

void PortFixture::TearDown() {
  // The reader is stopped before the port is closed and its input emptied. The XON/XOFF and FIFO
  // flags are set back by hand so the next test starts with them off.
  PortReaderStop();
  PortClose();
  PortFlushInput();
  gPort.xonXoffOn = false;
  gPort.xoffReceived = false;
  gPort.noFifo = false;
  PortSetSleepFunction(nullptr);
  PortSetEchoHandler(nullptr);
  PortSetClockFunction(nullptr);
  gConfig = savedConfig_;
}

std::string PortFixture::ReceiveCount(size_t count, int timeoutMs) {
  std::string text;
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  while (text.size() < count) {
    int left = static_cast<int>(deadline - ClockMs());
    if (left <= 0) break;
    // No data within the time left only loops back to check the deadline again.
    if (!PortWaitData(left)) continue;
    uint8_t buffer[256];
    int n = PortReadBlock(buffer, static_cast<int>(std::min(sizeof buffer, count - text.size())));
    text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
  }
  return text;
}

// This polls every 2 ms with a real SleepMs, not the recorded port sleep, and gives false once
// timeoutMs passes.
bool PortFixture::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  while (!condition()) {
    if (static_cast<int>(deadline - ClockMs()) <= 0) return false;
    SleepMs(2);
  }
  return true;
}
