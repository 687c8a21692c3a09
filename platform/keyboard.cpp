// The key queue shared by the hosts and the program's key readers.
#include "platform/keyboard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// The mutex guards keys and wakeCount; breakHandler is atomic so KeyboardSetBreakHandler and
// KeyboardBreak never take the lock.
struct KeyQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<uint16_t> keys;
  // Raised only by KeyboardWakeAll; waiters compare it with a count read earlier, so only
  // inequality matters and wrapping past the top does no harm.
  unsigned wakeCount = 0;
  std::atomic<void (*)()> breakHandler{nullptr};
};

KeyQueue gKeys;

// Waits until a key is queued or a wake-up after the count `wake`; the lock
// is held on return.
bool WaitLockedSince(std::unique_lock<std::mutex>& lock, unsigned wake, int timeoutMs) {
  // A wake-up is any change of the count since `wake`, so one that came before the wait began
  // still ends it at once.
  auto ready = [&] { return !gKeys.keys.empty() || gKeys.wakeCount != wake; };
  if (timeoutMs < 0) {
    gKeys.cv.wait(lock, ready);
  } else if (timeoutMs > 0) {
    gKeys.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  // The result reflects only the queue: a wait ended by a wake-up or the timeout returns false
  // when no key is waiting; with timeoutMs 0 nothing waits and the queue is just checked.
  return !gKeys.keys.empty();
}

bool WaitLocked(std::unique_lock<std::mutex>& lock, int timeoutMs) {
  // Reads the count now, so only wake-ups during this call end the wait.
  return WaitLockedSince(lock, gKeys.wakeCount, timeoutMs);
}

}  // namespace

void KeyboardPush(uint16_t code) {
  {
    std::lock_guard<std::mutex> lock(gKeys.mutex);
    gKeys.keys.push_back(code);
  }
  gKeys.cv.notify_all();
}

bool KeyboardPeek(uint16_t* code) {
  std::lock_guard<std::mutex> lock(gKeys.mutex);
  if (gKeys.keys.empty()) return false;
  *code = gKeys.keys.front();
  return true;
}

bool KeyboardRead(uint16_t* code, int timeoutMs) {
  std::unique_lock<std::mutex> lock(gKeys.mutex);
  // On false, *code is left untouched and nothing is removed.
  if (!WaitLocked(lock, timeoutMs)) return false;
  *code = gKeys.keys.front();
  gKeys.keys.pop_front();
  return true;
}

bool KeyboardWaitAvailable(int timeoutMs) {
  std::unique_lock<std::mutex> lock(gKeys.mutex);
  return WaitLocked(lock, timeoutMs);
}

unsigned KeyboardWakeCount() {
  std::lock_guard<std::mutex> lock(gKeys.mutex);
  return gKeys.wakeCount;
}

bool KeyboardWaitAvailableSince(unsigned wakeCount, int timeoutMs) {
  std::unique_lock<std::mutex> lock(gKeys.mutex);
  return WaitLockedSince(lock, wakeCount, timeoutMs);
}

void KeyboardFlush() {
  std::lock_guard<std::mutex> lock(gKeys.mutex);
  gKeys.keys.clear();
}

void KeyboardWakeAll() {
  {
    std::lock_guard<std::mutex> lock(gKeys.mutex);
    ++gKeys.wakeCount;
  }
  gKeys.cv.notify_all();
}

void KeyboardSetBreakHandler(void (*handler)()) { gKeys.breakHandler.store(handler); }

void KeyboardBreak() {
  // The handler is loaded once, so a concurrent KeyboardSetBreakHandler cannot make it null
  // between the test and the call.
  if (auto fn = gKeys.breakHandler.load()) fn();
}
