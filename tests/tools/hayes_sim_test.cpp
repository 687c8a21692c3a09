// kr_hayes_sim run as a program, reached through the port driver on the
// link it makes: its script of dial answers, the banner and echo of a call,
// the escape and hang-up, the log of what it received, and its ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "port/port_driver.h"
#include "support/port_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

pid_t StartSim(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(KR_HAYES_SIM_PATH));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, KR_HAYES_SIM_PATH, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The exit status, or -1 when it did not end within timeoutMs.
int WaitExit(pid_t pid, int timeoutMs = 10000) {
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (static_cast<int>(deadline - ClockMs()) <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    SleepMs(20);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HayesSimTest : public PortFixture {
 protected:
  void TearDown() override {
    PortFixture::TearDown();
    unsetenv("KRTERM_COM1");
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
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

  TempDir dir_;
  pid_t pid_ = -1;
};

TEST_F(HayesSimTest, PlaysItsScriptAndLogsWhatItReceived) {
  WriteFileBytes(dir_.File("script"), "# answers in order\n300 BUSY\nsilence\n\n200 CONNECT 14400/ARQ\n");
  std::string link = dir_.File("modem");
  pid_ = StartSim({"--script", dir_.File("script"), "--banner", "Welcome to the test BBS", "--log",
                   dir_.File("log"), "--idle", "0", link});
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WaitFor([&] { return Exists(link); }));
  setenv("KRTERM_COM1", link.c_str(), 1);
  gConfig.Line.Port = 1;
  PortOpen(1, 2400, 0, 8, 1);
  ASSERT_EQ(PortCurrent(), 1);
  PortReaderStart();

  Send("ATZ\r");
  EXPECT_EQ(ReceiveUntil("OK\r\n"), "ATZ\r\r\nOK\r\n");
  Send("ATDT5551234\r");
  EXPECT_EQ(ReceiveUntil("BUSY\r\n"), "ATDT5551234\r\r\nBUSY\r\n");

  // No answer at all; a carriage return abandons the dial without a word.
  Send("ATDT5550001\r");
  EXPECT_EQ(ReceiveUntil("never", 600), "ATDT5550001\r");
  Send("\r");
  Send("\r");
  EXPECT_EQ(ReceiveUntil("\r"), "\r");  // the second one, back in command mode

  Send("ATE0DT5550002\r");
  EXPECT_EQ(ReceiveUntil("BBS\r\n"), "ATE0DT5550002\r\r\nCONNECT 14400/ARQ\r\nWelcome to the test BBS\r\n");
  Send("hello");
  EXPECT_EQ(ReceiveUntil("hello"), "hello");
  SleepMs(300);
  Send("+++");
  EXPECT_EQ(ReceiveUntil("OK\r\n"), "+++\r\nOK\r\n");
  Send("ATH0\r");
  EXPECT_EQ(ReceiveUntil("OK\r\n"), "\r\nOK\r\n");  // the echo is still off
  Send("ATDT9\r");
  EXPECT_EQ(ReceiveUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");  // the script is used up

  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid_), 0);
  pid_ = -1;
  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(ReadFileBytes(dir_.File("log")),
            "ATZ\\rATDT5551234\\r\n"
            "ATDT5550001\\r\n"
            "\\r\\rATE0DT5550002\\r\n"
            "hello+++ATH0\\rATDT9\\r\n");
}

TEST_F(HayesSimTest, EndsWhenTheScriptIsUsedUpAndTheLineIsQuiet) {
  std::string link = dir_.File("modem");
  pid_ = StartSim({"--idle", "1", link});
  ASSERT_GT(pid_, 0);
  EXPECT_EQ(WaitExit(pid_), 0);
  pid_ = -1;
  EXPECT_FALSE(Exists(link));

  // A file of its own at the link's place is not replaced.
  WriteFileBytes(link, "mine");
  pid_ = StartSim({link});
  EXPECT_EQ(WaitExit(pid_), 1);
  pid_ = -1;
  EXPECT_EQ(ReadFileBytes(link), "mine");
  // A script line it cannot read is bad use.
  WriteFileBytes(dir_.File("script"), "soon BUSY\n");
  pid_ = StartSim({"--script", dir_.File("script"), dir_.File("other")});
  EXPECT_EQ(WaitExit(pid_), 2);
  pid_ = -1;
}

}  // namespace
