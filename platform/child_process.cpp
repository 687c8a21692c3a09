// fork/exec/wait of child programs, and the plain terminal while one runs.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Starts argv in dir and waits.  The child gets default signal handling and
// an empty signal mask (the parent blocks the signals it takes on a thread).
// A lineFd of 0 or more becomes the child's standard input and output.
int SpawnAndWait(const std::vector<std::string>& args, const std::string& dir, int lineFd = -1) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return -1;
  // The line is read without blocking here; the child's programs expect
  // blocking reads.  The flag belongs to the open line both share, so it is
  // cleared for the child's run and put back afterwards.  A program may also
  // leave a serial line in modes of its own (some put back a cooked mode):
  // the line's modes as they were come back too.
  int lineFlags = lineFd >= 0 ? fcntl(lineFd, F_GETFL) : -1;
  termios lineModes;
  bool serial = lineFd >= 0 && tcgetattr(lineFd, &lineModes) == 0;
  if (lineFlags >= 0 && (lineFlags & O_NONBLOCK)) fcntl(lineFd, F_SETFL, lineFlags & ~O_NONBLOCK);
  auto restoreLine = [&] {
    if (lineFlags >= 0 && (lineFlags & O_NONBLOCK)) fcntl(lineFd, F_SETFL, lineFlags);
    if (serial) tcsetattr(lineFd, TCSANOW, &lineModes);
  };
  pid_t pid = fork();
  if (pid < 0) {
    close(errorPipe[0]);
    close(errorPipe[1]);
    restoreLine();
    return -1;
  }
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCHLD}) signal(sig, SIG_DFL);
    if (lineFd >= 0 && (dup2(lineFd, STDIN_FILENO) < 0 || dup2(lineFd, STDOUT_FILENO) < 0)) {
      int err = errno;
      (void)!write(errorPipe[1], &err, sizeof err);
      _exit(127);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      int err = errno;
      (void)!write(errorPipe[1], &err, sizeof err);
      _exit(127);
    }
    execvp(argv[0], argv.data());
    int err = errno;
    (void)!write(errorPipe[1], &err, sizeof err);
    _exit(127);
  }
  close(errorPipe[1]);
  int err = 0;
  ssize_t n;
  do {
    n = read(errorPipe[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(errorPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  restoreLine();
  if (n == static_cast<ssize_t>(sizeof err)) return -1;  // exec or chdir failed
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string CommandProcessor() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec && *comspec ? comspec : "/bin/sh";
}

int ChildRunCommandLine(const std::string& commandLine, const std::string& dir) {
  return SpawnAndWait({CommandProcessor(), "-c", commandLine}, dir);
}

int ChildRunCommandLineOnLine(const std::string& commandLine, const std::string& dir, int lineFd) {
  return SpawnAndWait({CommandProcessor(), "-c", commandLine}, dir, lineFd);
}

int ChildRunInteractive(const std::string& dir) { return SpawnAndWait({CommandProcessor()}, dir); }

int ChildRunArgv(const std::vector<std::string>& argv, const std::string& dir) { return SpawnAndWait(argv, dir); }

std::string ShellQuote(const std::string& text) {
  std::string out(1, '\'');
  for (char c : text) {
    if (c == '\'')
      out.append("'\\''");
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

bool ProgramExists(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string full = end > start ? dirs.substr(start, end - start) : std::string(1, '.');
    full.push_back('/');
    full.append(name);
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void TerminalWritePlain(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void TerminalWaitAnyKey() {
  termios saved;
  bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char buffer[64];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  // The rest of a key's escape sequence arrives with it; take it too.
  pollfd p{STDIN_FILENO, POLLIN, 0};
  while (poll(&p, 1, 30) > 0 && read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
