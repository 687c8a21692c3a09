// A posted/reset event with timed wait: the gates and the other event
// semaphores of the program.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class Event {
 public:
  explicit Event(bool posted = false) : posted_(posted) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Post() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted_ = true;
    }
    cv_.notify_all();
    parkedChanged_.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = false;
  }
  bool IsPosted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }
  // Waits until posted; timeoutMs < 0 waits without limit.  True when posted.
  bool Wait(int timeoutMs = -1);
  // Waits without limit until posted, like Wait, and counts as parked while
  // it waits: a thread that holds nothing half done waits here, so that the
  // one that reset the event can tell when it has stopped.
  void Park();
  // Waits up to timeoutMs (-1 without limit) until at least count threads
  // are parked here, or the event is posted again.  True when they are.
  bool WaitParked(int count, int timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable parkedChanged_;
  bool posted_;
  int parked_ = 0;
};

// A counting wake-up signal: Notify makes the next (or current) WaitFor return.
// Unlike Event it resets itself when a waiter takes it.
class Signal {
 public:
  // Cheap when a wake-up is already pending: writers may call it per byte.
  void Notify() {
    if (pendingFast_.exchange(true, std::memory_order_acq_rel)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = true;
    }
    cv_.notify_all();
  }
  // True when notified within the time; timeoutMs < 0 waits without limit.
  bool WaitFor(int timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
  std::atomic<bool> pendingFast_{false};
};
