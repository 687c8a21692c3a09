// The hosts: the headless host is inert and always available; the terminal
// host runs for real on a pseudo-terminal, draws glyphs and decodes keys.
#include "platform/host.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

TEST(HeadlessHost, StartsStopsAndStaysQuiet) {
  MouseSetAvailable(true);
  ASSERT_TRUE(HostStart(HostKind::Headless));
  EXPECT_TRUE(HostRunning());
  EXPECT_EQ(HostCurrentKind(), HostKind::Headless);
  EXPECT_EQ(HostTerminalRows(), 50);
  EXPECT_FALSE(MouseAvailable());
  MouseEvent event;
  EXPECT_FALSE(MouseRead(&event, 0));
  HostBell();
  HostSetTitle("title");
  HostSuspend();
  HostResume();
  KeyboardFlush();
  KeyboardPush(0x2D00);
  uint16_t key = 0;
  EXPECT_TRUE(KeyboardRead(&key, 0));
  EXPECT_EQ(key, 0x2D00);
  HostStop();
  HostStop();
  EXPECT_FALSE(HostRunning());
}

// Reads from the pty master until the text appears or the time runs out.
bool ReadUntil(int fd, std::string* seen, const std::string& want, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (seen->find(want) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// The child runs the terminal host on the pty; the exit code says which step failed.
[[noreturn]] void TerminalHostChild() {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  DisplaySetRows(25);
  DisplayFillCells(0, 0, 0xBA, 0x1F, 1);  // double vertical line
  if (!HostStart(HostKind::Terminal)) _exit(2);
  if (!MouseAvailable()) _exit(3);
  uint16_t key = 0;
  if (!KeyboardRead(&key, 5000) || key != 0x4800) _exit(4);  // Up
  if (!KeyboardRead(&key, 5000) || key != 0x1071) _exit(5);  // q
  MouseEvent event;
  if (!MouseRead(&event, 5000) || event.buttons != 1 || event.column != 2 || event.row != 1) _exit(6);
  HostStop();
  HostStop();
  _exit(0);
}

TEST(TerminalHost, RunsOnPseudoTerminal) {
  int master = -1;
  struct winsize size = {};
  size.ws_row = 30;
  size.ws_col = 100;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) TerminalHostChild();

  std::string seen;
  EXPECT_TRUE(ReadUntil(master, &seen, "\033[?1006h", 5000)) << "mouse reporting not enabled";
  EXPECT_TRUE(ReadUntil(master, &seen, "\xE2\x95\x91", 5000)) << "glyph for 0xBA not drawn";
  const char input[] = "\033[Aq\033[<0;3;2M";
  ASSERT_EQ(write(master, input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
  EXPECT_TRUE(ReadUntil(master, &seen, "\033[?1006l", 5000)) << "mouse reporting not disabled at stop";

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
