// Unix-domain stream socket client and listener.
#include "platform/socket_line.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The structure is zeroed first, and the length must leave at least one byte spare, so sun_path
// always ends in NUL. An empty path is also rejected with ENAMETOOLONG.
static bool FillAddress(const char* path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof address->sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address->sun_path, path, length);
  return true;
}

// Failures are ignored; if F_GETFL fails, the descriptor is left as it was.
static void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The connect itself blocks, and only the connected descriptor is made non-blocking. errno is
// saved across close so the caller sees why connect failed.
int SocketConnect(const char* path) {
  sockaddr_un address;
  if (!path || !FillAddress(path, &address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  SetNonBlocking(fd);
  return fd;
}

// Creates every missing directory on the way to dir, each with mode 0700.
static void MakeParents(const std::string& dir) {
  // The recursion stops at the first directory that exists. For /a/b/c when only /a exists, /a/b
  // is created and then /a/b/c. mkdir failures are ignored, and bind reports them later.
  if (dir.empty()) return;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return;
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeParents(dir.substr(0, slash));
  mkdir(dir.c_str(), 0700);
}

int SocketListen(const char* path, int backlog) {
  sockaddr_un address;
  if (!path || !FillAddress(path, &address)) return -1;
  std::string full(path);
  size_t slash = full.find_last_of('/');
  // slash > 0 skips the parent step for a path directly under the root.
  if (slash != std::string::npos && slash > 0) MakeParents(full.substr(0, slash));

  // A socket file left behind by an earlier run that nobody listens on.
  struct stat st;
  // lstat does not follow a symbolic link. A probe that connects means a live listener, which is
  // reported as EADDRINUSE. A socket file nobody answers on is unlinked, and any other kind of
  // file is left for bind to fail on.
  if (lstat(path, &st) == 0 && S_ISSOCK(st.st_mode)) {
    int probe = SocketConnect(path);
    if (probe >= 0) {
      close(probe);
      errno = EADDRINUSE;
      return -1;
    }
    unlink(path);
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The umask 0177 makes bind create the socket file with owner read and write only. The chmod
  // then sets 0600 whatever the file got.
  mode_t old = umask(0177);
  int r = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old);
  if (r < 0 || chmod(path, 0600) != 0 || listen(fd, backlog) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// The result has the form "device:inode". A path that does not exist, or a null path, gives "".
std::string SocketFileIdentity(const char* path) {
  struct stat st;
  if (!path || lstat(path, &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

int SocketAccept(int listenFd) {
  int fd;
  do {
    // The accepted descriptor is non-blocking and close-on-exec as it is created, with no separate
    // fcntl.
    fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A full socket buffer returns 0 so the caller can try again later. MSG_NOSIGNAL keeps a closed
// peer from raising SIGPIPE.
long SocketSendSome(int fd, const void* data, size_t length) {
  if (fd < 0) return -1;
  for (;;) {
    ssize_t n = send(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

// A zero timeout makes this a check that never waits. A poll error, or nothing ready, counts as
// still open.
bool SocketPeerClosed(int fd) {
  if (fd < 0) return true;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  // The client sends nothing; readable means end of stream (or stray bytes,
  // which are read and dropped).
  char buffer[256];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  // End of stream, or any error other than would-block or interrupt, means closed. Stray bytes
  // that are read count as open.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}
