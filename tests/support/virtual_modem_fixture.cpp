// Virtual modem test fixture.
#include "support/virtual_modem_fixture.h"

#include <cstdlib>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/virtual_modem.h"
#include "port/port_driver.h"

void VirtualModemFixture::SetUp() {
  PortFixture::SetUp();
  setenv("KRTERM_COM1", "modem", 1);
  gConfig.Line.Port = 1;
  // COM1 must name the modem before port 1 is opened at 38400, and the reader starts only once the
  // port is current.
  PortOpen(1, 38400, 0, 8, 1);
  ASSERT_EQ(PortCurrent(), 1);
  PortReaderStart();
}

void VirtualModemFixture::TearDown() {
  PortFixture::TearDown();
  unsetenv("KRTERM_COM1");
  // Puts the virtual modem's terminal back to ansi, 80 by 24, after the base teardown has run.
  VirtualModemSetTerminal("ansi", 80, 24);
}

void VirtualModemFixture::Send(const std::string& bytes) {
  PortWriteBlock(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string VirtualModemFixture::ReceiveUntil(const std::string& needle, int timeoutMs) {
  std::string text;
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  while (text.find(needle) == std::string::npos) {
    // The subtraction is done unsigned and then cast to int, so the remaining time stays correct
    // across a wrap of ClockMs and turns zero or negative once the deadline passes.
    int left = static_cast<int>(deadline - ClockMs());
    if (left <= 0) break;
    if (!PortWaitData(left)) continue;
    uint8_t byte;
    if (PortReadBlock(&byte, 1) == 1) text.push_back(static_cast<char>(byte));
  }
  return text;
}

void VirtualModemFixture::Dial(const std::string& number) {
  Send("ATE0\r");
  ReceiveUntil("OK\r\n");
  Send("ATDT " + number + "\r");
  std::string answer = ReceiveUntil("\r\nCONNECT 38400\r\n");
  ASSERT_NE(answer.find("CONNECT 38400"), std::string::npos) << answer;
}
