// The plain-text uploads' line over a serial device (a pseudo-terminal
// whose master is the remote side): a byte sent while the remote side holds
// transmission with XOFF waits for its XON instead of being lost, and a key
// pressed meanwhile gives the wait up.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>

#include "platform/keyboard.h"
#include "platform/line_io.h"
#include "port/port_driver.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"
#include "transfer/ascii_line.h"

namespace {

class AsciiXoffTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    setenv("KRTERM_COM1", ttyname(slave_), 1);
    gConfig.Line.Port = 1;
    PortOpen(1, 9600, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 1);
    PortSetXonXoff(1);
    PortReaderStart();
    master = master_;
    sleeps = 0;
    KeyboardFlush();
  }
  void TearDown() override {
    KeyboardFlush();
    PortFixture::TearDown();
    unsetenv("KRTERM_COM1");
    LineClose(master_);
    LineClose(slave_);
  }
  void HoldOutput() {
    WriteAll(master_, "\x13");
    ASSERT_TRUE(WaitFor([] { return PortXoffReceived() == 1; }));
  }
  std::string ReceivedBeforeMarker() {
    PortWriteRaw(0xFE);
    std::string got = ReadUntil(master_, "\xFE");
    if (!got.empty()) got.pop_back();
    return got;
  }

  // The clock double: the remote side lets go (XON) at the third step.
  static void SleepThenRelease(int ms) {
    EXPECT_EQ(ms, 10);
    if (++sleeps == 3) {
      WriteAll(master, "\x11");
      EXPECT_TRUE(WaitFor([] { return PortXoffReceived() == 0; }));
    }
  }
  // The clock double: a key is pressed at the second step.
  static void SleepThenKey(int /*ms*/) {
    if (++sleeps == 2) KeyboardPush(0x1E61);
  }

  static int master;
  static int sleeps;
  int master_ = -1, slave_ = -1;
};

int AsciiXoffTest::master = -1;
int AsciiXoffTest::sleeps = 0;

TEST_F(AsciiXoffTest, HeldSendWaitsForXon) {
  HoldOutput();
  PortAsciiLine line(SleepThenRelease);
  line.Send('a');
  EXPECT_EQ(sleeps, 3);
  line.Send('b');  // not held: no wait
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(ReceivedBeforeMarker(), "ab");
}

TEST_F(AsciiXoffTest, AKeyGivesTheHeldSendUp) {
  HoldOutput();
  PortAsciiLine line(SleepThenKey);
  line.Send('a');
  EXPECT_EQ(sleeps, 2);
  EXPECT_TRUE(line.KeyWaiting());
  // The remote side still holds transmission: the byte was not sent.
  WriteAll(master_, "\x11");
  ASSERT_TRUE(WaitFor([] { return PortXoffReceived() == 0; }));
  EXPECT_EQ(ReceivedBeforeMarker(), "");
}

}  // namespace
