// Crash-safe whole-file saves: temporary file, flush, rename.
#include "platform/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

std::atomic<unsigned> gTempCounter{0};

// Writes everything, going on after short writes and interrupted calls.
bool WriteAll(int fd, const unsigned char* p, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The directory part of a path, for syncing the rename ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int FileSaveWhole(const std::string& path, const void* data, size_t size) {
  mode_t mode = 0;
  struct stat old;
  bool exists = stat(path.c_str(), &old) == 0;
  if (exists) {
    // A file the user made read-only stays as it is.
    if (access(path.c_str(), W_OK) != 0) return -1;
    mode = old.st_mode & 07777;
  }

  // A new file gets the permissions the umask allows, as a plain open would.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0) return -1;
  bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
  if (ok && exists) ok = fchmod(fd, mode) == 0;
  if (ok) ok = fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    errno = err;
    return -1;
  }
  // The rename itself reaches the disk when the directory is synced.
  int dirFd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return 0;
}

int FileSaveWhole(const std::string& path, const std::string& bytes) {
  return FileSaveWhole(path, bytes.data(), bytes.size());
}
