// Timed waits of Event and Signal.
#include "platform/event.h"

#include <chrono>

bool Event::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs < 0) {
    // The predicate keeps waiting through spurious wake-ups; waiting does not reset the event, so
    // every waiter returns while it stays posted.
    cv_.wait(lock, [this] { return posted_; });
    return true;
  }
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return posted_; });
}

void Event::Park() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A thread that finds the event already posted returns at once and is never counted as parked.
  if (posted_) return;
  ++parked_;
  parkedChanged_.notify_all();
  cv_.wait(lock, [this] { return posted_; });
  --parked_;
}

bool Event::WaitParked(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A Post also ends the wait early, but the result still reports only whether enough threads had
  // parked.
  auto settled = [&] { return parked_ >= count || posted_; };
  if (timeoutMs < 0)
    parkedChanged_.wait(lock, settled);
  else
    parkedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), settled);
  return parked_ >= count;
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
  // Both a wake-up and a time-out consume the pending notification; clearing the fast flag makes
  // the next Notify take the locked path again.
  pending_ = false;
  pendingFast_.store(false, std::memory_order_release);
  return ok;
}
