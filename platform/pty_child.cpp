// forkpty, exec and the hang-up of a program on a pseudo-terminal.
#include "platform/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The program's path: argv[0] itself when it holds a '/', else the first
// runnable file of that name in PATH.  Looked up before the fork, so the
// child only calls what is safe after a fork in a program with threads.
bool FindProgram(const std::string& name, std::string* path) {
  // An empty name is reported to PtyChildStart's caller as ENOENT.
  if (name.empty()) return false;
  // A name holding '/' is not checked here; if it cannot run, the child's execve error comes back
  // through the error pipe.
  if (name.find('/') != std::string::npos) {
    *path = name;
    return true;
  }
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets the entry after the last colon be tried too. For "/bin:" (size 5): start 0 gives
  // "/bin", start 5 gives an empty entry, start 6 ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH entry means the current directory, so "/bin:" tries "/bin/name" and then
    // "./name".
    std::string full = end > start ? dirs.substr(start, end - start) : std::string(1, '.');
    full += "/" + name;
    struct stat st;
    // Only an executable regular file matches; directories and files without execute permission
    // are skipped.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) {
      *path = full;
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Gives up silently on any error; it runs in the child after the fork, where there is no one to
// report to.
void WriteText(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int PtyChildStart(const PtyChildOptions& options, PtyChild* child) {
  child->pid = -1;
  child->master = -1;
  // On every failure child keeps pid and master at -1.
  if (options.argv.empty()) return EINVAL;
  std::string path;
  if (!FindProgram(options.argv[0], &path)) return ENOENT;
  std::vector<char*> argv, envp;
  // execve takes non-const char*; the strings stay alive in options until the exec, which replaces
  // the process.
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : options.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The child tells why its exec failed through a pipe that the exec closes.
  int errorPipe[2];
  // Close-on-exec on both ends: a successful execve closes the child's write end, so the parent's
  // read sees end of stream instead of an errno.
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int master = -1;
  // Null termios means the pseudo-terminal starts in the system's default modes; the child's
  // stdin, stdout and stderr are the terminal's slave side.
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    int err = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    return err;
  }
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    // The blocked-signal mask survives fork and exec, so it is emptied for the program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored dispositions survive exec, so these are set back to the default.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH, SIGCHLD, SIGXFSZ}) signal(sig, SIG_DFL);
    if (options.eraseChar >= 0) {
      termios modes;
      if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        // Stdin is the slave side here, so this sets the erase character on the new terminal
        // itself.
        modes.c_cc[VERASE] = static_cast<cc_t>(options.eraseChar);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      }
    }
    // Entering the directory is not required: on failure the note is written on the terminal and
    // the program still starts.
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) WriteText(STDERR_FILENO, options.dirFailureNote);
    execve(path.c_str(), argv.data(), envp.data());
    int err = errno;
    (void)!write(errorPipe[1], &err, sizeof err);
    // _exit skips the forked copy's atexit handlers and stdio flushing; 127 is the exit status
    // when execve fails.
    _exit(127);
  }
  // The parent must close its copy of the write end, or the read below would never see end of
  // stream.
  close(errorPipe[1]);
  int err = 0;
  ssize_t n;
  do {
    n = read(errorPipe[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(errorPipe[0]);
  // A whole int means execve failed: the master is closed and the child reaped, so nothing is left
  // running; an errno of 0 becomes ENOEXEC. Zero or a short read counts as success.
  if (n == static_cast<ssize_t>(sizeof err)) {
    close(master);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return err != 0 ? err : ENOEXEC;
  }
  // Close-on-exec keeps programs started later from inheriting the master; non-blocking suits
  // LineRead and LineWrite.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  child->pid = pid;
  child->master = master;
  return 0;
}

bool PtyChildSetSize(int master, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  // Fails when master is not a terminal descriptor.
  return ioctl(master, TIOCSWINSZ, &size) == 0;
}

bool PtyChildReap(pid_t pid) {
  int status;
  pid_t r;
  do {
    // With WNOHANG, 0 means the child is still running.
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  // ECHILD means there is no such child left to wait for, which counts as ended.
  return r == pid || (r < 0 && errno == ECHILD);
}

void PtyChildEnd(pid_t pid, int graceMs) {
  if (pid <= 0) return;
  // Not yet reaped, so the number still names this child even if it has ended.
  kill(-pid, SIGHUP);
  kill(pid, SIGHUP);
  // Checks every 10 ms, so graceMs 2000 allows up to 200 checks.
  for (int waited = 0; waited < graceMs; waited += 10) {
    if (PtyChildReap(pid)) return;
    // poll with no descriptors serves as a 10 ms sleep.
    poll(nullptr, 0, 10);
  }
  // One more check after the loop, which alone runs when graceMs is 0 or less.
  if (PtyChildReap(pid)) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  // After SIGKILL the wait blocks until the child is reaped.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}
