// Millisecond clock and sleeps.
#pragma once

#include <cstdint>

// Milliseconds from an arbitrary fixed point (monotonic).
uint32_t ClockMs();
// Suspends the calling thread; 0 yields.
void SleepMs(int ms);
