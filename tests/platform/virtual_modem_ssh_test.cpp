// ssh calls of the virtual modem: COM1 set to "modem" dials "ssh:...".
// A stand-in client (KRTERM_SSH, a shell script) shows the arguments it was
// given, the TERM and window size of its terminal and a resize, and ignores
// SIGHUP so the hang-up has to kill it; a missing client and names the
// client would take as options are refused.  Against a real sshd started
// for the test (skipped when none is installed) a login sees the terminal
// type and size, a resize reaches the far side, a Zmodem download from sz
// arrives byte-identical, and exit on the far side is NO CARRIER with the
// client reaped.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/virtual_modem.h"
#include "support/virtual_modem_fixture.h"
#include "transfer/port_link.h"
#include "transfer/zmodem.h"

namespace {

// True when the process is gone and reaped (a zombie still answers kill 0).
bool Reaped(const std::string& pidFile) {
  pid_t pid = std::atoi(ReadFileBytes(pidFile).c_str());
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

void WriteScript(const std::string& path, const std::string& text) {
  WriteFileBytes(path, text);
  chmod(path.c_str(), 0700);
}

class VirtualModemSshTest : public VirtualModemFixture {
 protected:
  void SetUp() override {
    VirtualModemFixture::SetUp();
    // The stand-in client: its arguments one to a line, its terminal, and
    // every resize; SIGHUP is ignored so only SIGKILL ends it.
    WriteScript(dir_.File("client"), "#!/bin/sh\n"
                                     "echo $$ > '" + dir_.File("client.pid") + "'\n"
                                     "printf '%s\\n' \"$@\" > '" + dir_.File("client.args") + "'\n"
                                     "trap '' HUP\n"
                                     "trap 'echo \"SIZE $(stty size)\"' WINCH\n"
                                     "echo \"TERM $TERM SIZE $(stty size) READY\"\n"
                                     "while :; do sleep 0.05; done\n");
    setenv("KRTERM_SSH", dir_.File("client").c_str(), 1);
  }
  void TearDown() override {
    VirtualModemFixture::TearDown();
    unsetenv("KRTERM_SSH");
  }
};

TEST_F(VirtualModemSshTest, ClientArgumentsTerminalResizeAndHangUp) {
  VirtualModemSetTerminal("vt102", 100, 40);
  Send("ATS12=5\r");  // a short guard time for the escape below
  ReceiveUntil("OK\r\n");
  Dial("ssh:bob.smith@bbs.example.org:2222");
  std::string shown = ReceiveUntil("READY");
  EXPECT_NE(shown.find("TERM vt102 SIZE 40 100 READY"), std::string::npos) << shown;
  EXPECT_EQ(ReadFileBytes(dir_.File("client.args")), "-e\nnone\n-p\n2222\n-l\nbob.smith\n--\nbbs.example.org\n");

  VirtualModemSetTerminal("vt102", 132, 50);
  shown = ReceiveUntil("SIZE 50 132");
  EXPECT_NE(shown.find("SIZE 50 132"), std::string::npos) << shown;

  SleepMs(200);
  Send("+++");
  EXPECT_NE(ReceiveUntil("OK\r\n").find("OK\r\n"), std::string::npos);
  EXPECT_FALSE(Reaped(dir_.File("client.pid")));  // a held call keeps its client
  Send("ATH\r");
  EXPECT_NE(ReceiveUntil("OK\r\n").find("OK\r\n"), std::string::npos);
  EXPECT_TRUE(Reaped(dir_.File("client.pid")));  // killed after the grace, and reaped
}

TEST_F(VirtualModemSshTest, WithoutUserOrPortThenMissingClient) {
  Send("ATS12=5\r");
  ReceiveUntil("OK\r\n");
  Dial("ssh:127.0.0.1");
  ReceiveUntil("READY");
  EXPECT_EQ(ReadFileBytes(dir_.File("client.args")), "-e\nnone\n-p\n22\n--\n127.0.0.1\n");
  SleepMs(200);
  Send("+++");
  ReceiveUntil("OK\r\n");

  // A new dial replaces the held call; with no client to run it is NO CARRIER.
  setenv("KRTERM_SSH", dir_.File("no-such-client").c_str(), 1);
  Send("ATDT ssh:127.0.0.1\r");
  std::string answer = ReceiveUntil("NO CARRIER\r\n");
  EXPECT_EQ(answer, "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(Reaped(dir_.File("client.pid")));
}

// Names the client would read as options never reach it.
TEST_F(VirtualModemSshTest, OptionsAsNamesAreRefused) {
  Send("ATE0\r");
  ReceiveUntil("OK\r\n");
  for (const char* number : {"ssh:-oProxyCommand=touch${IFS}/tmp/x", "ssh:bob@-oProxyCommand=sh", "ssh:-lroot@host",
                             "ssh:host:-p22", "ssh:b$(id)@host"}) {
    SCOPED_TRACE(number);
    Send(std::string("ATDT ") + number + "\r");
    EXPECT_EQ(ReceiveUntil("ERROR\r\n"), "\r\nERROR\r\n");
  }
  EXPECT_NE(access(dir_.File("client.args").c_str(), F_OK), 0);  // the client never ran
}

// A real sshd on a free port of 127.0.0.1 with a host key and a user key of
// the test's own; the client is the system's ssh through a wrapper that
// points it at them.
class VirtualModemSshdTest : public VirtualModemSshTest {
 protected:
  void SetUp() override {
    for (const char* p : {"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen", "/usr/bin/sz"})
      if (access(p, X_OK) != 0) GTEST_SKIP() << p << " not installed";
    VirtualModemSshTest::SetUp();
    ::mkdir("/run/sshd", 0755);  // sshd's privilege separation directory
    for (const char* key : {"host_key", "user_key"})
      ASSERT_EQ(ChildRunArgv({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir_.File(key)}, ""), 0);
    WriteFileBytes(dir_.File("authorized_keys"), ReadFileBytes(dir_.File("user_key.pub")));
    port_ = FreePort();
    ASSERT_GT(port_, 0);
    WriteFileBytes(dir_.File("sshd_config"), "Port " + std::to_string(port_) +
                                                 "\nListenAddress 127.0.0.1\nHostKey " + dir_.File("host_key") +
                                                 "\nAuthorizedKeysFile " + dir_.File("authorized_keys") +
                                                 "\nPidFile " + dir_.File("sshd.pid") +
                                                 "\nUsePAM no\nStrictModes no\nPermitRootLogin prohibit-password"
                                                 "\nPasswordAuthentication no\nKbdInteractiveAuthentication no"
                                                 "\nPrintMotd no\nPrintLastLog no\n");
    sshd_ = StartLogged({"/usr/sbin/sshd", "-D", "-e", "-f", dir_.File("sshd_config")}, dir_.File("sshd.log"));
    ASSERT_GT(sshd_, 0);
    ASSERT_TRUE(WaitFor([&] { return Listening(port_); })) << ReadFileBytes(dir_.File("sshd.log"));
    WriteScript(dir_.File("client"), "#!/bin/sh\n"
                                     "echo $$ > '" + dir_.File("client.pid") + "'\n"
                                     "exec /usr/bin/ssh -F /dev/null -i '" + dir_.File("user_key") +
                                     "' -o IdentitiesOnly=yes -o IdentityAgent=none"
                                     " -o UserKnownHostsFile='" + dir_.File("known_hosts") +
                                     "' -o StrictHostKeyChecking=accept-new -o BatchMode=yes -o LogLevel=ERROR \"$@\"\n");
  }
  void TearDown() override {
    VirtualModemSshTest::TearDown();
    if (sshd_ > 0) {
      kill(sshd_, SIGTERM);
      waitpid(sshd_, nullptr, 0);
    }
  }

  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    close(fd);
    return port;
  }
  static bool Listening(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
  }
  // Starts args[0] with standard error into logPath; its pid, or -1.
  static pid_t StartLogged(const std::vector<std::string>& args, const std::string& logPath) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return pid;
  }

  int port_ = -1;
  pid_t sshd_ = -1;
};

TEST_F(VirtualModemSshdTest, LoginTerminalResizeZmodemAndExit) {
  std::mt19937 gen(18);
  std::string data(1 << 20, '\0');
  for (char& c : data) c = static_cast<char>(gen() & 0xFF);
  for (const char* d : {"src", "down"}) ::mkdir(dir_.File(d).c_str(), 0700);
  WriteFileBytes(dir_.File("src/r.bin"), data);

  VirtualModemSetTerminal("vt102", 100, 40);
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  Dial(std::string("ssh:") + me->pw_name + "@127.0.0.1:" + std::to_string(port_));

  // The typed line comes back as typed; only the far side's answer holds
  // the expanded values and M42.
  Send("echo T=$TERM S=$(stty size) M$((6*7))\r");
  std::string shown = ReceiveUntil("M42", 15000);
  EXPECT_NE(shown.find("T=vt102 S=40 100 M42"), std::string::npos) << shown << ReadFileBytes(dir_.File("sshd.log"));

  // The resize travels beside the typed bytes, so a command sent at once may
  // still see the old size; it is asked again until the new one is there.
  VirtualModemSetTerminal("vt102", 132, 50);
  bool resized = false;
  for (int attempt = 0; attempt < 20 && !resized; ++attempt) {
    Send("echo S=$(stty size) M$((7*7))\r");
    resized = ReceiveUntil("M49").find("S=50 132 M49") != std::string::npos;
  }
  EXPECT_TRUE(resized);

  Send("cd '" + dir_.File("src") + "' && sz -q r.bin\r");
  PortLink link(nullptr);
  EXPECT_EQ(ZmodemReceive(link, dir_.File("down"), 38400, true, false, false, "%f.%1e%n", kResumeOff),
            TransferResult::Complete);
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/r.bin")) == data);

  // sz may still read its line for a moment after the transfer and take
  // what is typed; the shell is asked until it answers.
  bool shellBack = false;
  for (int attempt = 0; attempt < 20 && !shellBack; ++attempt) {
    Send("echo M$((8*8))\r");
    shellBack = ReceiveUntil("M64", 1000).find("M64") != std::string::npos;
  }
  EXPECT_TRUE(shellBack);
  Send("exit\r");
  std::string end = ReceiveUntil("NO CARRIER\r\n", 10000);
  EXPECT_NE(end.find("\r\nNO CARRIER\r\n"), std::string::npos) << end;
  EXPECT_TRUE(Reaped(dir_.File("client.pid")));
}

}  // namespace
