// Fixture for tests of the virtual modem through the port driver: COM1 set
// to "modem", opened at 38400 with the port reader running, a temporary
// directory, and typing and reading on the line.
#pragma once

#include <string>

#include "support/port_fixture.h"
#include "support/temp_dir.h"

class VirtualModemFixture : public PortFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void Send(const std::string& bytes);
  // Reads a byte at a time up to `needle`, so nothing after it is taken.
  static std::string ReceiveUntil(const std::string& needle, int timeoutMs = 5000);
  // Echo off, then the dial; the test fails unless it gives CONNECT 38400.
  static void Dial(const std::string& number);

  TempDir dir_;
};
