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
#include "platform/telnet.h"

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
// its description is, and the locale the client's screen shows: every LC_*
// variable inherited from the caller goes and LANG alone decides.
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

// How long a telnet client has to tell its terminal type and window size
// before the shell starts without them.
constexpr int kNegotiationWaitMs = 1000;

// The TERM for a terminal type a telnet client told: the name the table
// gives it, else the type itself; the option's TERM when none was told.
std::string TermFor(const PtyHostOptions& options, const std::string& told) {
  if (told.empty()) return options.term;
  for (const PtyHostTermName& name : options.termNames)
    if (told == name.told) return name.term;
  return told;
}

bool Send(int fd, const std::string& bytes) {
  return bytes.empty() || LineWrite(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &gQuit);
}

// A telnet client: its terminal type and size are asked for first and given
// to the shell; later window sizes resize its terminal.  Every byte value
// passes both ways (IAC doubled, binary asked for in both directions).
void ServeTelnetClient(const PtyHostOptions& options, int client) {
  TelnetCodec codec = TelnetCodec::Server();
  if (!Send(client, codec.Start())) return;
  std::string early, replies;  // data sent before the shell runs is kept for it
  uint8_t buffer[4096];
  for (int waited = 0; waited < kNegotiationWaitMs && !gQuit;) {
    bool told = !codec.PeerTerminalType().empty() && codec.PeerRows() > 0;
    if (told) break;
    LineWaitResult w = LineWait(client, -1, 50);
    if (!w.readable && !w.hangUp) {
      waited += 50;
      continue;
    }
    int n = LineRead(client, buffer, sizeof buffer);
    if (n < 0) return;
    replies.clear();
    codec.FromNetwork(buffer, static_cast<size_t>(n), &early, &replies);
    if (!Send(client, replies)) return;
  }
  PtyHostOptions shellOptions = options;
  std::string term = TermFor(options, codec.PeerTerminalType());
  shellOptions.term = term.c_str();
  if (codec.PeerColumns() > 0 && codec.PeerRows() > 0) {
    shellOptions.columns = codec.PeerColumns();
    shellOptions.rows = codec.PeerRows();
  }
  Child child;
  if (!SpawnShell(shellOptions, &child)) {
    std::string text;
    const char note[] = "krhost: cannot start a shell\r\n";
    codec.ToNetwork(reinterpret_cast<const uint8_t*>(note), sizeof note - 1, &text);
    Send(client, text);
    return;
  }
  uint32_t sizeSeen = codec.PeerChanges();
  bool ok = early.empty() || LineWrite(child.master, reinterpret_cast<const uint8_t*>(early.data()), early.size(), &gQuit);
  std::string data, out;
  while (ok && !gQuit) {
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
    // The shell's output, and its last words once it has ended.
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) || child.exited) {
      int n;
      while ((n = LineRead(child.master, buffer, sizeof buffer)) > 0) {
        out.clear();
        codec.ToNetwork(buffer, static_cast<size_t>(n), &out);
        if (!Send(client, out)) break;
      }
      if (n < 0 || child.exited) break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      int n = LineRead(client, buffer, sizeof buffer);
      if (n < 0) break;  // client gone
      data.clear();
      replies.clear();
      codec.FromNetwork(buffer, static_cast<size_t>(n), &data, &replies);
      if (!Send(client, replies)) break;
      if (codec.PeerChanges() != sizeSeen) {
        sizeSeen = codec.PeerChanges();
        if (codec.PeerColumns() > 0 && codec.PeerRows() > 0)
          PtyChildSetSize(child.master, codec.PeerColumns(), codec.PeerRows());
      }
      if (!data.empty() &&
          !LineWrite(child.master, reinterpret_cast<const uint8_t*>(data.data()), data.size(), &gQuit))
        break;
    }
  }
  EndShell(&child);
}

void ServeClient(const PtyHostOptions& options, int client) {
  if (options.telnet) {
    ServeTelnetClient(options, client);
    return;
  }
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
