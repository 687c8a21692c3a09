// Monotonic clock and sleeping.
#include "platform/clock.h"

#include <chrono>
#include <thread>

// Truncating the count to 32 bits makes it wrap about every 49.7 days; unsigned subtraction of two
// readings still gives the elapsed time.
uint32_t ClockMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
