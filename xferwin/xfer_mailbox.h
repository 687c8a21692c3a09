// The messages the reader thread posts to the window: a queue under a mutex,
// and an eventfd that wakes the window thread's event loop when the queue
// stops being empty.  Only plain values cross the threads (no Qt objects),
// and the hand-off is a std::mutex, which the thread checker sees.
#pragma once

#include <mutex>
#include <vector>

#include "xferwin/xfer_records.h"

class XferMailbox {
 public:
  XferMailbox();
  ~XferMailbox();
  XferMailbox(const XferMailbox&) = delete;
  XferMailbox& operator=(const XferMailbox&) = delete;

  // The reader thread: appends the messages in their order.
  void Post(const std::vector<XferPost>& posts);
  // The window thread, when fd() is readable: everything posted so far.
  std::vector<XferPost> Take();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::mutex mutex_;
  std::vector<XferPost> queue_;
};
