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

static void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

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

SocketLineStatus SocketCheck(int fd) {
  SocketLineStatus status;
  if (fd < 0) return status;
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) == 0 && count > 0) {
    status.connected = true;
    status.waiting = count;
    return status;
  }
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return status;
  // Readable with nothing to read means end of stream.
  status.connected = !(p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL | POLLIN));
  return status;
}

// Creates every missing directory on the way to dir, each with mode 0700.
static void MakeParents(const std::string& dir) {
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
  if (slash != std::string::npos && slash > 0) MakeParents(full.substr(0, slash));

  // A socket file left behind by an earlier run that nobody listens on.
  struct stat st;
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

int SocketAccept(int listenFd) {
  int fd;
  do {
    fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
