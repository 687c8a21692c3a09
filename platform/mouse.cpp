// The mouse event queue.
#include "platform/mouse.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

struct MouseQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MouseEvent> events;
  // While false, MouseRead returns false at once; events already queued are kept, not discarded.
  bool available = false;
  unsigned wakeCount = 0;
};

MouseQueue gMouse;

}  // namespace

void MouseSetAvailable(bool available) {
  {
    std::lock_guard<std::mutex> lock(gMouse.mutex);
    gMouse.available = available;
    // Raising the count makes every waiting MouseRead re-check, so a change of availability ends
    // their waits.
    ++gMouse.wakeCount;
  }
  gMouse.cv.notify_all();
}

bool MouseAvailable() {
  std::lock_guard<std::mutex> lock(gMouse.mutex);
  return gMouse.available;
}

void MousePush(const MouseEvent& event) {
  {
    std::lock_guard<std::mutex> lock(gMouse.mutex);
    gMouse.events.push_back(event);
  }
  gMouse.cv.notify_all();
}

bool MouseRead(MouseEvent* event, int timeoutMs) {
  std::unique_lock<std::mutex> lock(gMouse.mutex);
  // Captured at entry, so only a wake-up during this call ends the wait.
  unsigned wake = gMouse.wakeCount;
  auto ready = [&] { return !gMouse.available || !gMouse.events.empty() || gMouse.wakeCount != wake; };
  if (timeoutMs < 0) {
    gMouse.cv.wait(lock, ready);
  } else {
    // With timeoutMs 0 the predicate is checked once and the call returns without waiting.
    gMouse.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  // A wake-up, timeout or lost availability with nothing usable gives false.
  if (!gMouse.available || gMouse.events.empty()) return false;
  *event = gMouse.events.front();
  gMouse.events.pop_front();
  return true;
}

void MouseWakeAll() {
  {
    std::lock_guard<std::mutex> lock(gMouse.mutex);
    ++gMouse.wakeCount;
  }
  gMouse.cv.notify_all();
}
