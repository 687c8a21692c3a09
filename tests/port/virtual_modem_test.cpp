// The virtual modem through the port driver: COM1 set to "modem" answers AT
// commands, dials TCP listeners and Unix sockets of the test, relays every
// byte value both ways, escapes to command mode between guard times, and
// hangs up on ATH, on a DTR drop and when the far side closes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/line_io.h"
#include "platform/socket_line.h"
#include "port/port_driver.h"
#include "port/port_line_handle.h"
#include "port/port_state.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"

namespace {

constexpr uint8_t kNoCarrier = kSignalCts | kSignalDsr;
constexpr uint8_t kCarrier = kSignalCts | kSignalDsr | kSignalCarrier;

// A TCP listener on 127.0.0.1 at a port of the system's choosing.
class TcpListener {
 public:
  explicit TcpListener(int backlog = 4) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, backlog) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~TcpListener() {
    LineClose(client_);
    LineClose(fd_);
  }
  int port() const { return port_; }
  // Waits for the modem's connection; its descriptor, or -1.
  int Accept(int timeoutMs = 5000) {
    LineWaitResult r = LineWait(fd_, -1, timeoutMs);
    if (!r.readable) return -1;
    LineClose(client_);
    client_ = SocketAccept(fd_);
    return client_;
  }
  void CloseClient() {
    LineClose(client_);
    client_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  int client_ = -1;
};

// A port where nothing listens: one the system gave out and took back.
int ClosedPort() { return TcpListener().port(); }

// A megabyte in a pattern that does not repeat every 256 bytes.
std::string Pattern(unsigned seed) {
  std::string bytes(1u << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * seed + i / 251);
  return bytes;
}

// Where two long strings first differ (their shorter length when one is
// the start of the other), or npos when they are equal.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? std::string::npos : n;
}

std::string AllByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

class VirtualModemTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    setenv("KRTERM_COM1", "modem", 1);
    gConfig.Line.Port = 1;
    PortOpen(1, 38400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 1);
    PortReaderStart();
  }
  void TearDown() override {
    PortFixture::TearDown();
    unsetenv("KRTERM_COM1");
  }

  // Sends a command line and reads what comes back up to `answer`.
  static std::string Command(const std::string& line, const std::string& answer, int timeoutMs = 5000) {
    Send(line + "\r");
    return ReceiveUntil(answer, timeoutMs);
  }
  static void Send(const std::string& bytes) {
    PortWriteBlock(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  static std::string ReceiveUntil(const std::string& needle, int timeoutMs = 5000) {
    std::string text;
    uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
    while (text.find(needle) == std::string::npos) {
      int left = static_cast<int>(deadline - ClockMs());
      if (left <= 0) break;
      if (!PortWaitData(left)) continue;
      uint8_t buffer[512];
      int n = PortReadBlock(buffer, sizeof buffer);
      text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    return text;
  }
  // The escape with guard times of S12 fiftieths, waited out three times over.
  static std::string Escape(int guardMs) {
    SleepMs(3 * guardMs);
    Send("+++");
    return ReceiveUntil("\r\nOK\r\n", 3 * guardMs + 5000);
  }
  // Dials, waits for the answer and, when it is a connection, for the listener's accept.
  int DialTcp(TcpListener& listener) {
    std::string answer = Command("ATDT 127.0.0.1:" + std::to_string(listener.port()), "\r\nCONNECT 38400\r\n");
    EXPECT_NE(answer.find("CONNECT 38400"), std::string::npos) << answer;
    return listener.Accept();
  }
};

TEST_F(VirtualModemTest, AnswersCommandsAsCom1) {
  EXPECT_STREQ(PortDeviceName(), "COM1");
  EXPECT_FALSE(PortPipeMode());
  EXPECT_EQ(PortModemStatus(), kNoCarrier);
  EXPECT_EQ(PortSpeedNotice(), "");
  EXPECT_EQ(PortSaveState(1), 0);  // nothing to save, nothing failed

  EXPECT_EQ(Command("ATZ", "OK\r\n"), "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(Command("ATI", "OK\r\n"), "ATI\r\r\nKestrune virtual modem\r\n\r\nOK\r\n");
  EXPECT_EQ(Command("ATI1E0", "OK\r\n"), "ATI1E0\r\r\nmodem\r\n\r\nOK\r\n");
  EXPECT_EQ(Command("ATV0X9", "4\r"), "4\r");
  // The serial requests do nothing to the modem; it goes on answering.
  PortSendBreak();
  PortSetXonXoff(0);
  PortFlushOutput();
  EXPECT_EQ(Command("AT", "0\r"), "0\r");

  // A new speed from the port driver is what CONNECT tells; a speed of 0 is refused.
  PortOpen(1, 14400, 0, 8, 1);
  EXPECT_EQ(PortSpeedNotice(), "");
  PortOpen(1, 0, 0, 8, 1);
  EXPECT_EQ(PortSpeedNotice(), "The port does not take 0 bps: the line runs at 14400 bps");
}

TEST_F(VirtualModemTest, ConnectRelaysEveryByteAndEscapesToCommandMode) {
  TcpListener listener;
  ASSERT_GT(listener.port(), 0);
  EXPECT_EQ(Command("ATS12=10", "OK\r\n"), "ATS12=10\r\r\nOK\r\n");  // guard time 200 ms
  int far = DialTcp(listener);
  ASSERT_GE(far, 0);
  EXPECT_EQ(PortModemStatus(), kCarrier);

  WriteAll(far, "Welcome to the far side\r\n");
  EXPECT_EQ(ReceiveUntil("\r\n"), "Welcome to the far side\r\n");
  const std::string bytes = AllByteValues();
  Send(bytes);
  EXPECT_EQ(ReadCount(far, bytes.size()), bytes);
  WriteAll(far, bytes);
  EXPECT_EQ(PortFixture::ReceiveCount(bytes.size()), bytes);

  // "+++" without the silence before it is data.
  Send("x+++");
  EXPECT_EQ(ReadCount(far, 4), "x+++");
  SleepMs(600);
  EXPECT_EQ(PortQueued(), 0);
  EXPECT_EQ(PortModemStatus(), kCarrier);

  // With the guard times it is the escape: OK, and the call stays up.
  EXPECT_EQ(Escape(200), "\r\nOK\r\n");
  EXPECT_EQ(ReadCount(far, 3), "+++");  // passed on, as a modem does
  EXPECT_EQ(PortModemStatus(), kCarrier);
  EXPECT_EQ(Command("ATS12?", "OK\r\n"), "ATS12?\r\r\n010\r\n\r\nOK\r\n");

  // ATO goes back to the call.
  EXPECT_EQ(Command("ATO", "\r\nCONNECT 38400\r\n"), "ATO\r\r\nCONNECT 38400\r\n");
  WriteAll(far, "again");
  EXPECT_EQ(PortFixture::ReceiveCount(5), "again");
  Send("typed");
  EXPECT_EQ(ReadCount(far, 5), "typed");

  // ATH hangs up: OK, carrier off, the far side sees the end.
  EXPECT_EQ(Escape(200), "\r\nOK\r\n");
  EXPECT_EQ(Command("ATH", "OK\r\n"), "ATH\r\r\nOK\r\n");
  EXPECT_EQ(PortModemStatus(), kNoCarrier);
  EXPECT_TRUE(WaitEndOfStream(far));
  EXPECT_EQ(Command("ATO", "NO CARRIER\r\n"), "ATO\r\r\nNO CARRIER\r\n");
}

// Online, the port driver reads and writes the call's connection itself.  A
// megabyte each way at once arrives whole and in order; a program handed the
// line meanwhile reads and writes through the modem; afterwards the far
// side's last bytes still come before NO CARRIER.
TEST_F(VirtualModemTest, OnlineCallCarriesBurstsBothWaysAndAProgramHandedTheLine) {
  TcpListener listener;
  int far = DialTcp(listener);
  ASSERT_GE(far, 0);
  const std::string down = Pattern(7), up = Pattern(13);
  std::thread farWriter([&] { WriteAll(far, down); });
  std::thread typist([&] { Send(up); });
  std::string gotUp = ReadCount(far, up.size(), 30000);
  std::string gotDown = PortFixture::ReceiveCount(down.size(), 30000);
  farWriter.join();
  typist.join();
  EXPECT_EQ(FirstDifference(gotUp, up), std::string::npos) << gotUp.size() << " bytes reached the far side";
  EXPECT_EQ(FirstDifference(gotDown, down), std::string::npos) << gotDown.size() << " bytes reached the port";

  PortReaderSuspend();
  std::string toProgram;
  int result = PortWithLineHandle([&](int fd) {
    WriteAll(far, "to the program");
    toProgram = ReadCount(fd, 14);
    EXPECT_TRUE(LineWrite(fd, reinterpret_cast<const uint8_t*>("from the program"), 16, nullptr));
    return 7;
  });
  PortReaderResume();
  EXPECT_EQ(result, 7);
  EXPECT_EQ(toProgram, "to the program");
  EXPECT_EQ(ReadCount(far, 16), "from the program");
  EXPECT_EQ(PortQueued(), 0);

  WriteAll(far, "last words");
  listener.CloseClient();
  EXPECT_EQ(ReceiveUntil("NO CARRIER\r\n"), "last words\r\nNO CARRIER\r\n");
  EXPECT_EQ(PortModemStatus(), kNoCarrier);
}

TEST_F(VirtualModemTest, DialOutcomes) {
  TempDir dir;
  TcpListener listener;
  ASSERT_GT(listener.port(), 0);
  // A socket file nobody listens on any more refuses.
  std::string stale = dir.File("stale.sock");
  LineClose(SocketListen(stale.c_str(), 1));
  struct Case {
    std::string dial;
    std::string answer;
  };
  const Case cases[] = {
      {"ATDT127.0.0.1:" + std::to_string(ClosedPort()), "\r\nBUSY\r\n"},
      {"ATDTlocalhost:" + std::to_string(ClosedPort()), "\r\nBUSY\r\n"},
      {"ATDT" + stale, "\r\nBUSY\r\n"},
      {"ATDT" + dir.File("missing.sock"), "\r\nNO CARRIER\r\n"},
      {"ATDT 127.0.0.1:99999", "\r\nERROR\r\n"},
      {"ATDT localhost:" + std::to_string(listener.port()), "\r\nCONNECT 38400\r\n"},  // a name looked up
      {"ATX0V0DT localhost:" + std::to_string(listener.port()), "1\r"},
  };
  Command("ATE0", "OK\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dial);
    EXPECT_EQ(Command(c.dial, c.answer), c.answer);
    if (c.answer.find("CONNECT") != std::string::npos || c.answer == "1\r") {
      EXPECT_GE(listener.Accept(), 0);
      EXPECT_EQ(PortModemStatus(), kCarrier);
      // Dropping DTR hangs up (&D2), so the next dial starts from command mode.
      PortDropDtr();
      PortRaiseDtr();
      EXPECT_EQ(PortModemStatus(), kNoCarrier);
      ReceiveUntil(c.answer == "1\r" ? "3\r" : "NO CARRIER\r\n");
      Command("AT&FE0", "OK\r\n");
    } else {
      EXPECT_EQ(PortModemStatus(), kNoCarrier);
    }
  }
}

TEST_F(VirtualModemTest, UnixSocketCallEndsWhenTheFarSideCloses) {
  TempDir dir;
  SocketPeer peer(dir.File("bbs.sock"));
  ASSERT_TRUE(peer.listening());
  std::string answer = Command("ATDT" + peer.path(), "CONNECT 38400\r\n");
  EXPECT_NE(answer.find("CONNECT 38400"), std::string::npos) << answer;
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(PortModemStatus(), kCarrier);
  Send("hello");
  EXPECT_EQ(peer.Receive(5), "hello");

  // Its last words arrive before the modem says the call is over.
  peer.Send("bye");
  peer.CloseClient();
  EXPECT_EQ(ReceiveUntil("NO CARRIER\r\n"), "bye\r\nNO CARRIER\r\n");
  EXPECT_EQ(PortModemStatus(), kNoCarrier);
  EXPECT_EQ(Command("AT", "OK\r\n"), "AT\r\r\nOK\r\n");
}

TEST_F(VirtualModemTest, HangUpDropsDtrUnlessTheModemIgnoresIt) {
  TcpListener listener;
  int far = DialTcp(listener);
  ASSERT_GE(far, 0);
  pauses.clear();
  EXPECT_EQ(PortHangUp(), 1);  // DTR off, 250 ms, DTR on: the call is gone
  EXPECT_EQ(pauses, std::vector<int>{250});
  EXPECT_EQ(PortModemStatus(), kNoCarrier);
  EXPECT_EQ(ReceiveUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(WaitEndOfStream(far));

  // With &D0 the call outlives the drop, so the caller sends HangupCommand.
  Command("AT&D0", "OK\r\n");
  far = DialTcp(listener);
  ASSERT_GE(far, 0);
  EXPECT_EQ(PortHangUp(), 0);
  EXPECT_EQ(PortModemStatus(), kCarrier);
  Send("still here");
  EXPECT_EQ(ReadCount(far, 10), "still here");
}

TEST_F(VirtualModemTest, DialWithoutAnswerTimesOutOrIsAbandonedByAKey) {
  // A listener whose queue is full leaves a connect waiting.
  TcpListener listener(0);
  int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(listener.port()));
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string dial = "ATDT127.0.0.1:" + std::to_string(listener.port());

  Command("ATE0S7=1", "OK\r\n");
  uint32_t start = ClockMs();
  EXPECT_EQ(Command(dial, "NO ANSWER\r\n", 10000), "\r\nNO ANSWER\r\n");
  EXPECT_GE(ClockMs() - start, 900u);  // the S7 wait, not an immediate failure
  EXPECT_EQ(PortModemStatus(), kNoCarrier);

  // A carriage return while dialling gives up the call at once.
  Command("ATS7=60", "OK\r\n");
  Send(dial + "\r");
  SleepMs(200);
  Send("\r");
  EXPECT_EQ(ReceiveUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Command("AT", "OK\r\n"), "\r\nOK\r\n");
  LineClose(filler);
}

TEST_F(VirtualModemTest, FlushThrowsAwayWhatTheModemSent) {
  PortReaderStop();  // the modem's answer stays in the line until polled
  Send("ATI\r");
  ASSERT_TRUE(WaitFor([] { return LineBytesWaiting(gPort.fd) >= 20; }));
  PortFlushInput();
  EXPECT_EQ(PortAvailable(), 0);
  Send("AT\r");
  ASSERT_TRUE(WaitFor([] { return PortAvailable() >= 9; }));
  EXPECT_EQ(PortFixture::ReceiveCount(9), "AT\r\r\nOK\r\n");
}

TEST_F(VirtualModemTest, CloseWhileOnlineEndsTheCall) {
  TcpListener listener;
  int far = DialTcp(listener);
  ASSERT_GE(far, 0);
  PortClose();
  EXPECT_EQ(PortCurrent(), 0);
  EXPECT_EQ(PortModemStatus(), 0);
  EXPECT_TRUE(WaitEndOfStream(far));
  // Opened again, it is a fresh modem in command mode.
  PortOpen(1, 2400, 0, 8, 1);
  EXPECT_EQ(Command("ATO", "NO CARRIER\r\n"), "ATO\r\r\nNO CARRIER\r\n");
}

}  // namespace
