// Pseudo-terminal shells relayed to socket clients, one client at a time.
// Signals reach the poll loop through a self-pipe, so every wait is a poll()
// on descriptors and nothing spins.
#include "platform/pty_host.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/line_io.h"
#include "platform/pty_child.h"
#include "platform/socket_line.h"

namespace {

WakePipe gSignalPipe;
std::atomic<bool> gQuit{false};

void OnSignal(int sig) {
  int saved = errno;
  if (sig != SIGCHLD) gQuit = true;
  WakePipeNotify(gSignalPipe);
  errno = saved;
}

void InstallSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

struct Child {
  pid_t pid = -1;
  int master = -1;
  bool exited = false;
};

// The shell's environment: the caller's, with the terminal type and where
// its description is, and a locale whose characters the far side shows.
// Until the screen decodes UTF-8 a program must send single bytes, so every
// LC_* variable inherited from the caller goes and LANG alone decides.
std::vector<std::string> ShellEnvironment(const PtyHostOptions& options) {
  std::vector<std::string> env;
  auto replaced = [&](const char* entry) {
    auto named = [entry](const char* prefix) { return std::strncmp(entry, prefix, std::strlen(prefix)) == 0; };
    return named("TERM=") || named("LANG=") || named("LC_") || (options.terminfoDir && named("TERMINFO="));
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  env.push_back(std::string("TERM=") + options.term);
  if (options.terminfoDir) env.push_back(std::string("TERMINFO=") + options.terminfoDir);
  env.push_back(std::string("LANG=") + options.locale);
  return env;
}

// Starts the shell on a new pseudo-terminal of the given size, with the
// erase character of the far side: what its Backspace key sends, so line
// input (read, passwords, cat) takes it back.
bool SpawnShell(const PtyHostOptions& options, Child* child) {
  PtyChildOptions run;
  if (options.shellCommand) {
    run.argv = {"/bin/sh", "-c", options.shellCommand};
  } else {
    const char* shell = std::getenv("SHELL");
    if (!shell || !*shell) shell = "/bin/bash";
    run.argv = {shell, "-l"};
    // A login shell starts in the user's home directory.
    const char* home = std::getenv("HOME");
    if (home && *home) {
      run.dir = home;
      run.dirFailureNote = "krhost: cannot enter the home directory\r\n";
    }
  }
  run.environment = ShellEnvironment(options);
  run.eraseChar = options.eraseChar;
  run.columns = options.columns;
  run.rows = options.rows;
  PtyChild started;
  if (PtyChildStart(run, &started) != 0) return false;
  child->pid = started.pid;
  child->master = started.master;
  child->exited = false;
  return true;
}

void ReapIfExited(Child* child) {
  if (!child->exited && child->pid >= 0 && PtyChildReap(child->pid)) child->exited = true;
}

// Hangs up the shell's terminal and waits for it, killing it after 2 s.
void EndShell(Child* child) {
  LineClose(child->master);
  child->master = -1;
  if (!child->exited) PtyChildEnd(child->pid, 2000);
  child->exited = true;
}

// Copies what the descriptor holds to the other side.  False when the
// source has ended or the destination is gone.
bool Relay(int from, int to) {
  uint8_t buffer[4096];
  for (;;) {
    int n = LineRead(from, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!LineWrite(to, buffer, static_cast<size_t>(n), &gQuit)) return false;
  }
}

void ServeClient(const PtyHostOptions& options, int client) {
  Child child;
  if (!SpawnShell(options, &child)) {
    const char text[] = "krhost: cannot start a shell\r\n";
    LineWrite(client, reinterpret_cast<const uint8_t*>(text), sizeof text - 1, &gQuit);
    return;
  }
  while (!gQuit) {
    pollfd fds[3] = {{client, POLLIN, 0}, {child.master, POLLIN, 0}, {gSignalPipe.readFd, POLLIN, 0}};
    int r = poll(fds, 3, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents & POLLIN) {
      LineWait(-1, gSignalPipe.readFd, 0);  // drains the pipe
      ReapIfExited(&child);
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!Relay(child.master, client)) break;  // shell ended or client gone
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!Relay(client, child.master)) break;  // client gone
    }
    if (child.exited) {
      Relay(child.master, client);  // the shell's last words
      break;
    }
  }
  EndShell(&child);
}

}  // namespace

int PtyHostRun(const PtyHostOptions& options) {
  if (!WakePipeOpen(&gSignalPipe)) return 1;
  InstallSignals();
  int listener = SocketListen(options.socketPath, 4);
  if (listener < 0) {
    std::fprintf(stderr, "krhost: cannot listen on %s: %s\n", options.socketPath, std::strerror(errno));
    return 1;
  }
  while (!gQuit) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {gSignalPipe.readFd, POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      LineWait(-1, gSignalPipe.readFd, 0);
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
    }
    if (gQuit) break;
    if (fds[0].revents & POLLIN) {
      int client = SocketAccept(listener);
      if (client >= 0) {
        ServeClient(options, client);
        LineClose(client);
      }
    }
  }
  LineClose(listener);
  unlink(options.socketPath);
  return 0;
}
