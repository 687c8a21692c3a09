// Non-blocking reads, synchronous writes and waits on line descriptors.
#include "platform/line_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int LineBytesWaiting(int fd) {
  int count = 0;
  // A negative descriptor and a failing ioctl both give -1.
  if (fd < 0 || ioctl(fd, FIONREAD, &count) != 0) return -1;
  return count;
}

int LineRead(int fd, uint8_t* buffer, int max) {
  if (fd < 0 || max <= 0) return 0;
  for (;;) {
    ssize_t n = read(fd, buffer, static_cast<size_t>(max));
    if (n > 0) return static_cast<int>(n);
    // End of stream (read returning 0) is reported as -1, the same as a device error; EINTR
    // retries the read.
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

// One write attempt: send() keeps a vanished socket peer from raising SIGPIPE;
// anything that is not a socket takes write().
static ssize_t WriteSome(int fd, const uint8_t* data, size_t length) {
  ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
  // Only ENOTSOCK falls back to write(); any other send() error is returned as is.
  if (n < 0 && errno == ENOTSOCK) n = write(fd, data, length);
  return n;
}

bool LineWrite(int fd, const uint8_t* buffer, size_t length, const std::atomic<bool>* abort) {
  if (fd < 0) return false;
  size_t done = 0;
  while (done < length) {
    ssize_t n = WriteSome(fd, buffer + done, length - done);
    if (n > 0) {
      // A partial write moves on to the rest of the buffer.
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only EAGAIN/EWOULDBLOCK, or a zero-byte write, reach the wait below; every other error ends
    // the write.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // Output held (flow control or a full buffer): wait for room.
    if (abort && abort->load()) return false;
    pollfd p{fd, POLLOUT, 0};
    // The 200 ms limit keeps the abort check above no more than about 200 ms late; a timeout or
    // EINTR just goes round to try the write again.
    int r = poll(&p, 1, 200);
    if (r < 0 && errno != EINTR) return false;
    // A hang-up alone does not end the loop here; the next write attempt reports it.
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
  }
  return true;
}

void LineClose(int fd) {
  if (fd >= 0) close(fd);
}

LineWaitResult LineWait(int fd, int wakeReadFd, int timeoutMs) {
  LineWaitResult result;
  pollfd fds[2];
  nfds_t count = 0;
  // Index -1 marks a skipped descriptor; with both skipped, count is 0 and poll only sleeps for
  // timeoutMs.
  int deviceIndex = -1, wakeIndex = -1;
  if (fd >= 0) {
    deviceIndex = static_cast<int>(count);
    fds[count++] = pollfd{fd, POLLIN | POLLRDHUP, 0};
  }
  if (wakeReadFd >= 0) {
    wakeIndex = static_cast<int>(count);
    fds[count++] = pollfd{wakeReadFd, POLLIN, 0};
  }
  int r;
  do {
    // After EINTR the wait restarts with the full timeoutMs again.
    r = poll(fds, count, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    result.failed = true;
    return result;
  }
  if (deviceIndex >= 0) {
    short ev = fds[deviceIndex].revents;
    result.readable = (ev & POLLIN) != 0;
    // readable and hangUp can both be set, e.g. data left to read from a peer that has closed.
    result.hangUp = (ev & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
  }
  if (wakeIndex >= 0 && (fds[wakeIndex].revents & POLLIN)) {
    uint8_t drain[64];
    // The pipe is non-blocking, so this stops once it is empty; any number of notifies collapse
    // into one woken result.
    while (read(wakeReadFd, drain, sizeof drain) > 0) {
    }
    result.woken = true;
  }
  return result;
}

bool WakePipeOpen(WakePipe* pipe) {
  int fds[2];
  // O_NONBLOCK keeps WakePipeNotify from blocking on a full pipe and LineWait's drain loop from
  // blocking on an empty one.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  pipe->readFd = fds[0];
  pipe->writeFd = fds[1];
  return true;
}

void WakePipeNotify(const WakePipe& pipe) {
  if (pipe.writeFd < 0) return;
  uint8_t one = 1;
  // A full pipe already holds a pending wake-up, so a failed write is fine.
  ssize_t ignored = write(pipe.writeFd, &one, 1);
  (void)ignored;
}

void WakePipeClose(WakePipe* pipe) {
  LineClose(pipe->readFd);
  LineClose(pipe->writeFd);
  // Set to -1 so a second close does nothing and WakePipeNotify skips a closed pipe.
  pipe->readFd = pipe->writeFd = -1;
}
