// The watchers of the receive path: the string watch that scripts wait on and
// the detector of phone numbers announced by remote systems.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int kWatchMax = 10;

struct StringWatch {
  char strings[kWatchMax][81];
  int count = 0;
  int position[kWatchMax] = {};
  std::atomic<int32_t> active{0};
  std::atomic<int32_t> found{0};  // 0 nothing yet, else 1-based string number
};

extern StringWatch gWatch;

struct NumberDetector {
  char line[80];
  int position = 0;
};

extern NumberDetector gNumberDetector;

// The chain a received (translated) byte passes before the emulation.
uint8_t ReceiveFilter(uint8_t x);
// The same chain for a run of bytes that holds no line end (CR, LF) and no
// '*': the bytes the watchers only store or step over, taken a run at a time.
void ReceiveFilterRun(const uint8_t* bytes, size_t n);
uint8_t WatchFeed(uint8_t x);
// Waits for one of the watched strings; -1 on timeout (seconds, 0 = none) or halt.
int WatchWait(int timeoutSeconds);
uint8_t NumberDetect(uint8_t x);

// Who is told of a detected number (name, number); none means nothing is
// offered.  Also the test that the number is already known.
void NumberDetectSetOffer(void (*offer)(const char* name, const char* number),
                          bool (*known)(const char* number));
// What WatchWait does with a key the user types meanwhile: the terminal's key
// path (read the key and act on it).  None installed: keys wait.
void WatchSetKeyAction(uint16_t (*readKeyAndAct)());
