// Timed waits of Event and Signal.
#include "platform/event.h"

#include <chrono>

bool Event::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs < 0) {
    cv_.wait(lock, [this] { return posted_; });
    return true;
  }
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return posted_; });
}

bool Signal::WaitFor(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool ok;
  if (timeoutMs < 0) {
    cv_.wait(lock, [this] { return pending_; });
    ok = true;
  } else {
    ok = cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return pending_; });
  }
  pending_ = false;
  pendingFast_.store(false, std::memory_order_release);
  return ok;
}
