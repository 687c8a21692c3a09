// Telnet calls of the virtual modem against the test telnet server
// (kr_telnetd): COM1 set to "modem" dials "telnet:127.0.0.1:PORT", the
// server's log shows the terminal type and the window sizes it was told,
// and a Zmodem download (far side sz) and a Ymodem upload (far side rb) of
// a megabyte of random bytes full of 0xFF runs arrive byte-identical.  A
// dial of host:port to the same server stays raw.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/line_io.h"
#include "platform/virtual_modem.h"
#include "port/port_driver.h"
#include "support/line_peer.h"
#include "support/peer_program.h"
#include "support/virtual_modem_fixture.h"
#include "transfer/port_link.h"
#include "transfer/xymodem.h"
#include "transfer/zmodem.h"

namespace {

// Random bytes, a quarter of them in runs of 0xFF, with CR NUL and CR LF.
std::string FfRichBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < n) {
    switch (gen() % 8) {
      case 0: s.append(1 + gen() % 2000, '\xFF'); break;
      case 1: s += std::string("\r\0\r\n\xFF\r", 6); break;
      default:
        for (unsigned k = gen() % 700; k > 0; --k) s.push_back(static_cast<char>(gen() & 0xFF));
    }
  }
  s.resize(n);
  return s;
}

class VirtualModemTelnetTest : public VirtualModemFixture {
 protected:
  void SetUp() override {
    for (const char* p : {"/usr/bin/sz", "/usr/bin/rb"})
      if (access(p, X_OK) != 0) GTEST_SKIP() << p << " not installed";
    VirtualModemFixture::SetUp();
    for (const char* d : {"src", "down", "up"}) ::mkdir(dir_.File(d).c_str(), 0700);
  }
  void TearDown() override {
    VirtualModemFixture::TearDown();
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
    LineClose(serverOut_);
  }

  // Starts kr_telnetd for one client, running `command` in `cwd`; its port.
  int StartServer(const std::string& cwd, const std::vector<std::string>& command) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    std::vector<std::string> args = {KR_TELNETD_PATH, "--log", log(), "--once", "--"};
    args.insert(args.end(), command.begin(), command.end());
    server_ = SpawnOnLine(pair[1], cwd, args);
    LineClose(pair[1]);
    serverOut_ = pair[0];
    std::string port = ReadUntil(serverOut_, "\n");
    return std::atoi(port.c_str());
  }
  // Waits for the server to end after its client; its exit status.
  int WaitServer() {
    int status = -1;
    for (int i = 0; i < 600 && server_ > 0; ++i) {
      if (waitpid(server_, &status, WNOHANG) == server_) {
        server_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      SleepMs(100);
    }
    return -1;
  }
  std::string log() const { return dir_.File("telnetd.log"); }
  bool LogHas(const std::string& line) {
    return WaitFor([&] { return ReadFileBytes(log()).find(line + "\n") != std::string::npos; });
  }

  pid_t server_ = -1;
  int serverOut_ = -1;
};

TEST_F(VirtualModemTelnetTest, ZmodemDownloadWithTypeAndWindowSize) {
  const std::string data = FfRichBytes(1 << 20, 11);
  WriteFileBytes(dir_.File("src/ff.bin"), data);
  VirtualModemSetTerminal("vt102", 80, 49);
  int port = StartServer(dir_.File("src"), {"/usr/bin/sz", "-q", "ff.bin"});
  ASSERT_GT(port, 0);
  Dial("telnet:127.0.0.1:" + std::to_string(port));

  // The type and size told at the start, then a new size during the call.
  EXPECT_TRUE(LogHas("ttype vt102"));
  EXPECT_TRUE(LogHas("naws 80 49"));
  VirtualModemSetTerminal("vt102", 132, 255);
  EXPECT_TRUE(LogHas("naws 132 255"));
  EXPECT_TRUE(LogHas("negotiated binary-in=1 binary-out=1 echo=1"));

  PortLink link(nullptr);
  EXPECT_EQ(ZmodemReceive(link, dir_.File("down"), 38400, true, false, false, "%f.%1e%n", kResumeOff),
            TransferResult::Complete);
  EXPECT_EQ(WaitServer(), 0);
  EXPECT_TRUE(LogHas("exit 0"));
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/ff.bin")) == data);
  EXPECT_EQ(ReceiveUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");  // the server hung up
}

TEST_F(VirtualModemTelnetTest, YmodemUpload) {
  const std::string data = FfRichBytes(1 << 20, 12);
  WriteFileBytes(dir_.File("src/ff.bin"), data);
  int port = StartServer(dir_.File("up"), {"/usr/bin/rb", "-q"});
  ASSERT_GT(port, 0);
  Dial("telnet:127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(LogHas("ttype ansi"));
  EXPECT_TRUE(LogHas("naws 80 24"));

  PortLink link(nullptr);
  EXPECT_EQ(XYSend(link, XYVariant::Ymodem, dir_.File("src/ff.bin")), TransferResult::Complete);
  EXPECT_EQ(WaitServer(), 0);
  EXPECT_TRUE(ReadFileBytes(dir_.File("up/ff.bin")) == data);
}

// host:port is a raw call: the server's requests arrive as they were sent.
TEST_F(VirtualModemTelnetTest, HostAndPortStaysRaw) {
  int port = StartServer(dir_.File("src"), {"/bin/cat"});
  ASSERT_GT(port, 0);
  Dial("127.0.0.1:" + std::to_string(port));
  const std::string askType = "\xFF\xFD\x18";  // IAC DO TTYPE
  EXPECT_EQ(ReceiveUntil(askType), askType);
}

}  // namespace
