// The port driver over a serial device, played by a pseudo-terminal: the
// driver opens the slave through KRTERM_COM1, the test is the far end on the
// master.  Covers XON/XOFF handling, line settings, reopen without close,
// restoring the device's own settings, and the line requests.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include "platform/line_io.h"
#include "platform/serial_line.h"
#include "port/port_driver.h"
#include "port/port_state.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"

namespace {

class SerialPortTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    setenv("KRTERM_COM1", ttyname(slave_), 1);
    gConfig.Line.Port = 1;
  }
  void TearDown() override {
    PortFixture::TearDown();
    unsetenv("KRTERM_COM1");
    LineClose(master_);
    LineClose(slave_);
  }

  // What the far end received, up to the marker byte written last.
  std::string MasterReceivedBeforeMarker() {
    PortWriteRaw(0xFE);
    std::string got = ReadUntil(master_, "\xFE");
    EXPECT_FALSE(got.empty()) << "marker not received";
    if (!got.empty()) got.pop_back();
    return got;
  }

  int master_ = -1;
  int slave_ = -1;  // kept open by the test to read the device's settings
};

TEST_F(SerialPortTest, XoffHoldsOutputAndIsTakenOutOfTheData) {
  PortOpen(1, 9600, 0, 8, 1);
  ASSERT_EQ(PortCurrent(), 1);
  EXPECT_STREQ(PortDeviceName(), "COM1");
  PortSetXonXoff(1);
  PortReaderStart();
  gConfig.Options.Echo = 1;

  WriteAll(master_, "ab\x13" "cd");
  EXPECT_EQ(ReceiveCount(4), "abcd");
  EXPECT_EQ(PortXoffReceived(), 1);
  PortWrite('x');        // dropped
  PortSendTyped('t');    // dropped, and not echoed either
  PortSendString("AT", 0);
  EXPECT_TRUE(echoes.empty());

  WriteAll(master_, "\x11");
  ASSERT_TRUE(WaitFor([] { return PortXoffReceived() == 0; }));
  PortWrite('y');
  EXPECT_EQ(MasterReceivedBeforeMarker(), "y");

  // PortForceTransmit releases a held line without an XON.
  WriteAll(master_, "\x13");
  ASSERT_TRUE(WaitFor([] { return PortXoffReceived() == 1; }));
  PortWrite('n');
  PortForceTransmit();
  EXPECT_EQ(PortXoffReceived(), 0);
  PortWrite('z');
  EXPECT_EQ(MasterReceivedBeforeMarker(), "z");
  EXPECT_EQ(PortRxTotal(), 7u);  // flow-control bytes count as received
  EXPECT_EQ(PortQueued(), 0);

  // With XON/XOFF off the same bytes are ordinary data.
  PortSetXonXoff(0);
  WriteAll(master_, "\x13q\x11");
  EXPECT_EQ(ReceiveCount(3), "\x13q\x11");
  PortWrite('w');
  EXPECT_EQ(MasterReceivedBeforeMarker(), "w");
}

TEST_F(SerialPortTest, ReopenWithNewSettingsKeepsDeviceAndClosePutsBackItsOwn) {
  ASSERT_TRUE(SerialSetRate(slave_, 4800));
  ASSERT_TRUE(SerialSetLine(slave_, 8, SerialParity::None, 1));
  ASSERT_TRUE(SerialSetFlowControl(slave_, false, false));

  PortOpen(1, 9600, 0, 8, 1);
  ASSERT_EQ(PortCurrent(), 1);
  uint32_t opens = gPort.deviceOpens;

  // A pseudo-terminal keeps only the rate and the stop bits (it forces eight
  // data bits without parity), so those are what can be checked here.
  struct Case {
    int32_t speed;
    int parity;  // configuration values: 0 none, 1 even, 2 odd
    int dataBits, stopBits;
  };
  const Case cases[] = {
      {19200, 1, 7, 2},
      {115200, 2, 7, 1},
      {2400, 0, 8, 1},
      {31250, 0, 8, 2},  // a rate without a standard constant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    PortOpen(1, c.speed, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(gPort.deviceOpens, opens);
    EXPECT_EQ(SerialGetRate(slave_), c.speed);
    int dataBits = 0, stopBits = 0;
    SerialParity parity = SerialParity::None;
    ASSERT_TRUE(SerialGetLine(slave_, &dataBits, &parity, &stopBits));
    EXPECT_EQ(stopBits, c.stopBits);
  }

  EXPECT_EQ(PortSpeedNotice(), "");
  // A speed the device does not take is told, with the speed the line keeps.
  PortOpen(1, 0, 0, 8, 1);
  EXPECT_EQ(PortSpeedNotice(), "The port does not take 0 bps: the line runs at 31250 bps");

  PortClose();
  EXPECT_EQ(PortCurrent(), 0);
  EXPECT_EQ(SerialGetRate(slave_), 4800);
  int dataBits = 0, stopBits = 0;
  SerialParity parity = SerialParity::Even;
  ASSERT_TRUE(SerialGetLine(slave_, &dataBits, &parity, &stopBits));
  EXPECT_EQ(dataBits, 8);
  EXPECT_EQ(parity, SerialParity::None);
  EXPECT_EQ(stopBits, 1);
}

TEST_F(SerialPortTest, LineRequestsOnDeviceWithoutModemSignals) {
  gConfig.Line.RtsCts = 1;
  PortOpen(1, 9600, 0, 8, 1);
  ASSERT_EQ(PortCurrent(), 1);
  // No modem lines reads as carrier, DSR and CTS present, so RTS/CTS stays
  // on after the first 50 ms check.
  EXPECT_EQ(PortModemStatus(), kSignalCts | kSignalDsr | kSignalCarrier);
  EXPECT_EQ(pauses, std::vector<int>{50});
  EXPECT_EQ(PortCheckCts(), 1);
  EXPECT_TRUE(gPort.rtsCtsOn);
  EXPECT_EQ(PortFifoOn(), 0);
  PortNoFifo();
  EXPECT_EQ(PortFifoOn(), 0);

  pauses.clear();
  PortSendBreak();
  EXPECT_EQ(pauses, std::vector<int>{250});
  pauses.clear();
  EXPECT_EQ(PortHangUp(), 0);  // carrier still present
  EXPECT_EQ(pauses, std::vector<int>{250});
  EXPECT_EQ(PortCurrent(), 1);

  // Flushing input empties what the driver has already queued.
  WriteAll(master_, "stale");
  ASSERT_TRUE(WaitFor([] { return PortAvailable() == 5; }));
  PortFlushInput();
  EXPECT_EQ(PortQueued(), 0);
  WriteAll(master_, "fresh");
  ASSERT_TRUE(WaitFor([] { return PortAvailable() == 5; }));
  PortFlush();
  EXPECT_EQ(PortAvailable(), 0);
}

TEST_F(SerialPortTest, FarEndGoneLeavesReaderStoppable) {
  PortOpen(1, 9600, 0, 8, 1);
  PortReaderStart();
  WriteAll(master_, "last");
  EXPECT_EQ(ReceiveCount(4), "last");
  LineClose(master_);  // the device now reports a hang-up
  master_ = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  PortWrite('x');
  PortReaderStop();  // returns: the reader is waiting, not stuck in a read
  EXPECT_EQ(PortCurrent(), 1);
}

}  // namespace
