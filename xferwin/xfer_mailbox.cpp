// The reader-to-window message queue and its wake-up.
#include "xferwin/xfer_mailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

XferMailbox::XferMailbox() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

XferMailbox::~XferMailbox() {
  if (fd_ >= 0) close(fd_);
}

void XferMailbox::Post(const std::vector<XferPost>& posts) {
  if (posts.empty()) return;
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake = queue_.empty();
    queue_.insert(queue_.end(), posts.begin(), posts.end());
  }
  // One wake-up per batch: a queue that was not empty has one pending.
  if (wake) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
  }
}

std::vector<XferPost> XferMailbox::Take() {
  uint64_t count;
  [[maybe_unused]] ssize_t n = read(fd_, &count, sizeof count);
  std::vector<XferPost> posts;
  std::lock_guard<std::mutex> lock(mutex_);
  posts.swap(queue_);
  return posts;
}
