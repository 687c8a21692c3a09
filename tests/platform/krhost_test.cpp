// The local host program end to end: a client gets the shell's output and
// its own typing echoed back, clients are served one after another, the
// shell ending disconnects the client, and SIGTERM removes the socket.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/clock.h"
#include "platform/line_io.h"
#include "platform/socket_line.h"
#include "support/line_peer.h"

extern char** environ;

namespace {

class KrhostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the host with a shell command, further options and, in front of
  // the test's own environment, further variables.
  void Start(const char* shellCommand, std::vector<const char*> options = {},
             std::vector<const char*> variables = {}) {
    socketPath_ = dir_.path() + "/run/host.sock";
    std::vector<const char*> argv = {KRHOST_PATH, socketPath_.c_str(), "--shell", shellCommand};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) variables.push_back(*e);
    variables.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, KRHOST_PATH, nullptr, nullptr, const_cast<char**>(argv.data()),
                          const_cast<char**>(variables.data())),
              0);
  }

  // Connects once the host listens (it may still be starting).
  int Connect() {
    uint32_t deadline = ClockMs() + 5000;
    for (;;) {
      int fd = SocketConnect(socketPath_.c_str());
      if (fd >= 0 || static_cast<int>(deadline - ClockMs()) <= 0) return fd;
      SleepMs(10);
    }
  }

  // Ends the host with SIGTERM; returns its exit status.
  int Stop() {
    kill(pid_, SIGTERM);
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  TempDir dir_;
  std::string socketPath_;
  pid_t pid_ = -1;
};

TEST_F(KrhostTest, RelaysShellBothWaysOneClientAfterAnother) {
  Start("echo hello; cat");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int fd = Connect();
    ASSERT_GE(fd, 0);
    EXPECT_NE(ReadUntil(fd, "hello").find("hello"), std::string::npos);
    WriteAll(fd, "ping\r");
    // The terminal echoes the line and cat writes it back: two copies.
    std::string echoed = ReadUntil(fd, "ping\r\nping\r\n");
    EXPECT_NE(echoed.find("ping\r\nping\r\n"), std::string::npos) << echoed;
    LineClose(fd);
  }
  struct stat st;
  ASSERT_EQ(stat(socketPath_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_.path() + "/run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  int status = Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(access(socketPath_.c_str(), F_OK), 0);
}

TEST_F(KrhostTest, ShellEndingDisconnectsClientWithTerminalSize) {
  Start("stty size; echo TERM=$TERM");
  int fd = Connect();
  ASSERT_GE(fd, 0);
  std::string text = ReadUntil(fd, "TERM=dumb");
  EXPECT_NE(text.find("24 80"), std::string::npos) << text;
  EXPECT_NE(text.find("TERM=dumb"), std::string::npos) << text;
  EXPECT_TRUE(WaitEndOfStream(fd));
  LineClose(fd);
  EXPECT_EQ(Stop(), 0);
}

// What the shell is told about its terminal: the type that describes the
// emulation, where that description is, the erase character that Backspace
// sends, and a single-byte locale that the caller's LC_* cannot override.
TEST_F(KrhostTest, ShellGetsTheTerminalOfTheEmulation) {
  struct Case {
    std::vector<const char*> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--emulation", "3", "--terminfo", "/ti", "--erase", "del"},
       "T=krterm-vt102 I=/ti L=C A=unset C=unset erase = ^?;"},
      {{"--emulation", "1", "--erase", "bs"}, "T=krterm-ansi I=none L=C A=unset C=unset erase = ^H;"},
      {{"--emulation", "2"}, "T=krterm-ansi"},
      {{"--emulation", "4"}, "T=krterm-ansi"},
      {{"--emulation", "0"}, "T=dumb"},
      {{"--term", "vt100", "--locale", "C.UTF-8"}, "T=vt100 I=none L=C.UTF-8 A=unset C=unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Start(R"(echo "T=$TERM I=${TERMINFO-none} L=$LANG A=${LC_ALL-unset} C=${LC_CTYPE-unset}" )"
          R"($(stty -a | grep -o "erase = [^;]*;"))",
          c.options, {"LC_ALL=C.UTF-8", "LC_CTYPE=C.UTF-8"});
    int fd = Connect();
    ASSERT_GE(fd, 0);
    std::string text = ReadUntil(fd, c.expected);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    LineClose(fd);
    EXPECT_EQ(Stop(), 0);
  }
}

TEST_F(KrhostTest, HelpAndBadArguments) {
  struct Case {
    std::vector<const char*> args;
    int exitCode;
  };
  const Case cases[] = {{{"--help"}, 0},
                        {{}, 2},
                        {{"--bogus"}, 2},
                        {{"a.sock", "b.sock"}, 2},
                        {{"a.sock", "--emulation", "5"}, 2},
                        {{"a.sock", "--emulation", "x"}, 2},
                        {{"a.sock", "--erase", "tab"}, 2},
                        {{"a.sock", "--terminfo"}, 2}};
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>(KRHOST_PATH)};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, KRHOST_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args.size();
  }
}

}  // namespace
