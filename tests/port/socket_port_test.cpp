// The port driver over a socket line (Port 9): receiving through the reader
// thread, writing, carrier from the connection state, hang-up and reconnect,
// modem strings, counters and rates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/line_io.h"
#include "port/port_driver.h"
#include "port/port_state.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"

namespace {

// Every test here drives the real port driver against a SocketPeer listening on a Unix socket in
// the test's temporary directory; the peer is only listening after SetUp, and a test connects it
// with OpenLine.
class SocketPortTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    peer_ = std::make_unique<SocketPeer>(dir_.path() + "/line.sock");
    ASSERT_TRUE(peer_->listening());
  }
  // The port is shut down before the peer is destroyed, so the driver's reader never works on a
  // socket the peer has already closed.
  void TearDown() override {
    PortFixture::TearDown();
    peer_.reset();
  }

  // Opens Port 9 on the peer's socket and accepts the connection.
  void OpenLine() {
    // Port 9 takes its device path from PipeName, so the path has to be set before PortOpen; the
    // peer's Accept follows the open because the open makes the connection.
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
  }

  // What the peer received, up to the marker byte the test writes last.
  std::string PeerReceivedBeforeMarker() {
    // The marker 0xFF only works as an end mark when the bytes under test contain no 0xFF
    // themselves; everything before it is returned with the marker removed.
    PortWriteRaw(0xFF);
    std::string got = ReadUntil(peer_->client(), "\xFF");
    EXPECT_FALSE(got.empty()) << "marker not received";
    if (!got.empty()) got.pop_back();
    return got;
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};

TEST_F(SocketPortTest, ReaderQueuesReceivedBytesAndWritesReachPeer) {
  OpenLine();
  PortReaderStart();
  EXPECT_TRUE(PortPipeMode());
  EXPECT_STREQ(PortDeviceName(), peer_->path().c_str());
  // 0xB1 is the status expected while the socket is connected; after a hang-up or a peer close the
  // tests expect 0x31.
  EXPECT_EQ(PortModemStatus(), 0xB1);

  WriteAll(peer_->client(), "hello, line");
  EXPECT_EQ(ReceiveCount(11), "hello, line");
  EXPECT_EQ(PortQueued(), 0);

  // Single-byte reads come out in order across chunks.
  WriteAll(peer_->client(), "ab");
  // Each wait makes "ab" and "c" arrive as separate reads, so the single-byte reads below cross a
  // chunk boundary.
  ASSERT_TRUE(WaitFor([] { return PortQueued() == 2; }));
  WriteAll(peer_->client(), "c");
  ASSERT_TRUE(WaitFor([] { return PortQueued() == 3; }));
  EXPECT_EQ(PortReadByte(), 'a');
  // Bytes put back come first, then the rest of the queue in order.
  PortUnread(reinterpret_cast<const uint8_t*>("XY"), 2);
  // The unread "XY" plus the queued "bc" give 4, after 'a' was taken.
  EXPECT_EQ(PortQueued(), 4);
  EXPECT_EQ(PortReadByte(), 'X');
  uint8_t rest[8];
  ASSERT_EQ(PortReadBlock(rest, sizeof rest), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), 3), "Ybc");

  PortWrite('x');
  const uint8_t block[] = {1, 2, 3};
  PortWriteBlock(block, 3);
  PortSendCrLf();
  EXPECT_EQ(PeerReceivedBeforeMarker(), std::string("x\1\2\3\r\n"));
  // 11 + 2 + 1 bytes came from the peer; bytes handed back with PortUnread do not add to the
  // received count.
  EXPECT_EQ(PortRxTotal(), 14u);
  // 'x', three block bytes, CR, LF and the 0xFF marker make 7.
  EXPECT_EQ(PortTxTotal(), 7u);  // with the marker
  // Socket lines ignore XON/XOFF entirely.
  PortSetXonXoff(1);
  // Asking for XON/XOFF on a socket line leaves it off, so 0x13 and 0x11 would pass as data.
  EXPECT_EQ(PortXonXoff(), 0);
  EXPECT_EQ(PortXoffReceived(), 0);
}

TEST_F(SocketPortTest, PeerCloseDropsCarrierAfterLastBytesAreQueued) {
  OpenLine();
  PortReaderStart();
  WriteAll(peer_->client(), "bye");
  peer_->CloseClient();
  // The close comes before the read, so this checks that bytes sent just before the end of stream
  // are still queued.
  EXPECT_EQ(ReceiveCount(3), "bye");
  EXPECT_TRUE(WaitFor([] { return PortModemStatus() == 0x31; }));
  EXPECT_EQ(PortCurrent(), 9);
  // Writing after the carrier is gone must neither fail nor reopen the line, and the port stays 9.
  PortWrite('z');  // harmless on a dead line
  PortPoll();
  EXPECT_EQ(PortAvailable(), 0);
}

TEST_F(SocketPortTest, HangUpClosesAndNextOpenReconnects) {
  OpenLine();
  PortReaderStart();
  // deviceOpens counts real device opens; the hang-up must cost exactly one more open to come
  // back.
  uint32_t opens = gPort.deviceOpens;
  EXPECT_EQ(PortHangUp(), 1);
  EXPECT_EQ(PortCurrent(), 9);
  EXPECT_EQ(PortModemStatus(), 0x31);
  // The hang-up closes the driver's end, so the peer reads end of stream.
  EXPECT_TRUE(WaitEndOfStream(peer_->client()));
  PortWrite('q');  // no device: nothing happens

  PortOpen(9, 2400, 0, 8, 1);
  ASSERT_TRUE(peer_->Accept());
  EXPECT_EQ(gPort.deviceOpens, opens + 1);
  EXPECT_EQ(PortModemStatus(), 0xB1);
  WriteAll(peer_->client(), "again");
  EXPECT_EQ(ReceiveCount(5), "again");
  PortWrite('k');
  EXPECT_EQ(PeerReceivedBeforeMarker(), "k");
}

TEST_F(SocketPortTest, ReopenOnlyWhenSocketPathChanges) {
  OpenLine();
  uint32_t opens = gPort.deviceOpens;
  // New speed, parity and stop bits on the same path keep the socket: the open count does not
  // move.
  PortOpen(9, 9600, 1, 7, 2);
  EXPECT_EQ(gPort.deviceOpens, opens);

  SocketPeer second(dir_.path() + "/other.sock");
  std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", second.path().c_str());
  PortOpen(9, 9600, 0, 8, 1);
  ASSERT_TRUE(second.Accept());
  EXPECT_EQ(gPort.deviceOpens, opens + 1);
  EXPECT_STREQ(PortDeviceName(), second.path().c_str());
  EXPECT_TRUE(WaitEndOfStream(peer_->client()));  // the first line was closed
}

TEST_F(SocketPortTest, MissingDeviceLeavesPortClosedAndCallsHarmless) {
  struct Case {
    int port;
    const char* target;  // PipeName for 9, KRTERM_COM3 otherwise
  };
  const std::string regularFile = dir_.path() + "/plain";
  FILE* f = std::fopen(regularFile.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A path that does not exist and a path that is a plain file both have to leave the port closed,
  // for the socket port and for a device port named through KRTERM_COM3.
  const Case cases[] = {{9, "/nonexistent/dir/line.sock"},
                        {9, regularFile.c_str()},
                        {3, "/nonexistent/ttyX"},
                        {3, regularFile.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port ") + std::to_string(c.port) + " at " + c.target);
    if (c.port == 9)
      std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", c.target);
    else
      setenv("KRTERM_COM3", c.target, 1);
    PortOpen(c.port, 9600, 0, 8, 1);
    EXPECT_EQ(PortCurrent(), 0);
    EXPECT_EQ(PortModemStatus(), 0);
    PortWrite('a');
    PortSendString("AT^M", 0);
    PortPoll();
    PortSendBreak();
    PortFlush();
    EXPECT_EQ(PortAvailable(), 0);
    // Nothing counts as transmitted while no device is open.
    EXPECT_EQ(PortTxTotal(), 0u);
    PortClose();
  }
  unsetenv("KRTERM_COM3");
}

TEST_F(SocketPortTest, WaitDataWakesOnDataOrWakeCall) {
  // With no line open the reader has nothing to read; PortWakeReaders must still release a waiter
  // blocked with no timeout, and it then reports no data.
  PortReaderStart();  // no device yet: the reader just waits
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = PortWaitData(-1) ? 1 : 0; });
  PortWakeReaders();
  waiter.join();
  EXPECT_EQ(result, 0);

  OpenLine();
  std::thread dataWaiter([&] { result = PortWaitData(10000) ? 1 : 0; });
  WriteAll(peer_->client(), "!");
  dataWaiter.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(PortReadByte(), '!');
}

TEST_F(SocketPortTest, SuspendedReaderLeavesDeviceAlone) {
  OpenLine();
  PortReaderStart();
  // While suspended the reader does not read the socket, so the bytes wait in the socket rather
  // than in the queue.
  PortReaderSuspend();
  WriteAll(peer_->client(), "held");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(PortQueued(), 0);
  PortReaderResume();
  EXPECT_EQ(ReceiveCount(4), "held");
}

// A global rather than a captured variable, so the clock lambda can be captureless.
uint32_t gFakeClock = 0;

TEST_F(SocketPortTest, RatesAreZeroInFirstSecondThenBytesPerSecond) {
  PortSetClockFunction([] { return gFakeClock; });
  OpenLine();
  PortReaderStart();  // resets the counters at the current clock
  gFakeClock = 50000;
  // The counters start at 50000, so the elapsed time below is now minus 50000.
  PortResetCounters();
  WriteAll(peer_->client(), std::string(3000, 'r'));
  ASSERT_TRUE(WaitFor([] { return PortRxTotal() == 3000; }));
  std::string block(400, 't');
  PortWriteBlock(reinterpret_cast<const uint8_t*>(block.data()), 400);

  struct Case {
    uint32_t now;
    int32_t skip;
    int32_t rx, tx;
  };
  // Rates stay 0 until 1000 ms have passed; after that they are bytes over whole seconds less the
  // skip, e.g. at 52000 with skip 100: (3000 - 100) / 2 = 1450 and (400 - 100) / 2 = 150, and at
  // 54000: 3000 / 4 = 750, 400 / 4 = 100.
  const Case cases[] = {
      {50000, 0, 0, 0}, {50999, 0, 0, 0}, {51000, 0, 3000, 400}, {52000, 100, 1450, 150}, {54000, 0, 750, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    gFakeClock = c.now;
    EXPECT_EQ(PortRxRate(c.skip), c.rx);
    EXPECT_EQ(PortTxRate(c.skip), c.tx);
  }
  PortResetCounters();
  EXPECT_EQ(PortRxTotal(), 0u);
  EXPECT_EQ(PortTxTotal(), 0u);
}

// Modem strings: the bytes that reach the line and the pauses taken.
struct SendStringCase {
  const char* name;
  const char* text;
  int pacing;
  std::string bytes;
  std::vector<int> pauses;
};

class SendStringTest : public SocketPortTest, public ::testing::WithParamInterface<SendStringCase> {};

// Each ^~ records a pause of 0 then 500; with pacing set, each step, including a trailing caret
// that sends nothing, adds one pause of the pacing value.
const SendStringCase kSendStringCases[] = {
    {"Reset", "ATZ^M", 0, "ATZ\r", {}},
    {"EscapeToCommandMode", "^~^~+++^~^~^~ATH0^M", 0, "+++ATH0\r", {0, 500, 0, 500, 0, 500, 0, 500, 0, 500}},
    {"TrailingCaretSendsNothing", "AT^", 0, "AT", {}},
    {"DoubleCaret", "^^", 0, "^", {}},
    {"EscapeByCaretBracket", "^[[2J", 0, "\x1b[2J", {}},
    {"LowerCaseControl", "^m^j", 0, "\r\n", {}},
    {"PacingAfterEveryStep", "ab^M^", 20, "ab\r", {20, 20, 20, 20}},
    {"PauseThenPacing", "^~x", 7, "x", {0, 500, 7, 7}},
    {"Empty", "", 30, "", {}},
};

TEST_P(SendStringTest, WritesAndPauses) {
  const SendStringCase& c = GetParam();
  OpenLine();
  pauses.clear();
  PortSendString(c.text, c.pacing);
  EXPECT_EQ(pauses, c.pauses);
  EXPECT_EQ(PeerReceivedBeforeMarker(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Caret, SendStringTest, ::testing::ValuesIn(kSendStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketPortTest, SendLineAndTypedCharacters) {
  OpenLine();
  PortSendLine("AT^M");
  // Three pauses of 5, one for each step of "AT^M", although no pacing was given.
  EXPECT_EQ(pauses, (std::vector<int>{5, 5, 5}));

  // Echo shows typed bytes locally; a carriage return gains a line feed
  // only with LineFeeds on.
  gConfig.Options.Echo = 1;
  gConfig.Options.LineFeeds = 1;
  PortSendTyped('\r');
  gConfig.Options.LineFeeds = 0;
  PortSendTyped('\r');
  gConfig.Options.Echo = 0;
  PortSendTyped('n');
  using Echo = std::pair<uint8_t, uint8_t>;
  // Each pair is one echoed byte; the line feed comes only from the first carriage return, and 'n'
  // is sent with echo off and so is not echoed.
  EXPECT_EQ(echoes, (std::vector<Echo>{{13, 13}, {10, 10}, {13, 13}}));
  EXPECT_EQ(PeerReceivedBeforeMarker(), "AT\r\r\r\rn");
}

}  // namespace
