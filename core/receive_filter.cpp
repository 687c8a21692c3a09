// String watch and phone number detector.
#include "core/receive_filter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/script_hooks.h"
#include "core/session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "transfer/front_end.h"

StringWatch gWatch;
NumberDetector gNumberDetector;

namespace {

void (*gOffer)(const char*, const char*) = nullptr;
bool (*gKnown)(const char*) = nullptr;
uint16_t (*gKeyAction)() = nullptr;

bool SameLetter(uint8_t a, uint8_t b) { return std::toupper(a) == std::toupper(b); }

}  // namespace

void NumberDetectSetOffer(void (*offer)(const char*, const char*), bool (*known)(const char*)) {
  gOffer = offer;
  gKnown = known;
}

void WatchSetKeyAction(uint16_t (*readKeyAndAct)()) { gKeyAction = readKeyAndAct; }

uint8_t WatchFeed(uint8_t x) {
  bool found = false;
  for (int i = 0; i < gWatch.count; ++i) {
    const char* s = gWatch.strings[i];
    int& pos = gWatch.position[i];
    if (s[pos] != '\0' && SameLetter(x, static_cast<uint8_t>(s[pos])))
      ++pos;
    else
      pos = (s[0] != '\0' && SameLetter(x, static_cast<uint8_t>(s[0]))) ? 1 : 0;
    if (s[pos] == '\0') {
      gWatch.active = 0;
      gWatch.found = i + 1;
      found = true;
    }
  }
  // The script waiting in WatchWait goes on at once, not at its next poll.
  if (found) KeyboardWakeAll();
  return x;
}

int WatchWait(int timeoutSeconds) {
  uint32_t start = ClockMs();
  gWatch.found = 0;
  for (int i = 0; i < kWatchMax; ++i) gWatch.position[i] = 0;
  gWatch.active = 1;
  RxGate.Post();
  KeyGate.Post();
  for (;;) {
    // Noted before the test, so a match made meanwhile cuts the wait below.
    unsigned wakes = KeyboardWakeCount();
    if (gWatch.found != 0) break;
    if (timeoutSeconds > 0 && ClockMs() - start >= static_cast<uint32_t>(timeoutSeconds) * 1000u) break;
    if (gScriptHooks.halting && gScriptHooks.halting()) break;
    if (ExitRequested) break;
    // An automatic download found meanwhile runs here, on the waiting thread.
    SessionRunPosted();
    // Keys typed meanwhile go to the terminal's key path; without one they wait.
    if (!gKeyAction)
      SleepMs(15);
    else if (KeyboardWaitAvailableSince(wakes, 15))
      gKeyAction();
  }
  gWatch.active = 0;
  RxGate.Reset();
  return gWatch.found ? gWatch.found - 1 : -1;
}

uint8_t NumberDetect(uint8_t x) {
  NumberDetector& d = gNumberDetector;
  d.line[d.position] = static_cast<char>(x);
  int end = d.position;
  if (++d.position == 80) d.position = 0;
  if (x != '\r' && x != '\n') return x;
  d.position = 0;
  // Only an announcement line is looked at further (most lines are not).
  if (end < 4 || std::memcmp(d.line, ":::>", 4) != 0) return x;
  std::string line(d.line, static_cast<size_t>(end));
  size_t mark = line.rfind("<#>");
  if (mark == std::string::npos || mark < 4) return x;
  // The name runs from position 4 to the blank in front of "<#>".
  std::string name = mark >= 5 ? line.substr(4, mark - 5) : std::string();
  std::string number = line.substr(mark + 3);
  if (gKnown && gKnown(number.c_str())) return x;
  if (gOffer) gOffer(name.c_str(), number.c_str());
  return x;
}

namespace {

// NumberDetect for a run without line ends: only the last 80 bytes stay in
// the line, each at the place the byte-wise store would have put it.
void NumberDetectRun(const uint8_t* run, size_t n) {
  NumberDetector& d = gNumberDetector;
  constexpr size_t kLine = sizeof d.line;
  if (n > kLine) {
    size_t skip = n - kLine;
    d.position = static_cast<int>((static_cast<size_t>(d.position) + skip) % kLine);
    run += skip;
    n = kLine;
  }
  while (n > 0) {
    size_t take = std::min(n, kLine - static_cast<size_t>(d.position));
    std::memcpy(d.line + d.position, run, take);
    d.position += static_cast<int>(take);
    if (d.position == static_cast<int>(kLine)) d.position = 0;
    run += take;
    n -= take;
  }
}

}  // namespace

void ReceiveFilterRun(const uint8_t* bytes, size_t n) {
  // A script learning or watching sees each byte as before.
  if ((gScriptHooks.learnReceived && gScriptHooks.learning()) || gWatch.active) {
    for (size_t i = 0; i < n; ++i) ReceiveFilter(bytes[i]);
    return;
  }
  AutoReceiveScanRun(bytes, n);
  NumberDetectRun(bytes, n);
}

uint8_t ReceiveFilter(uint8_t x) {
  if (gScriptHooks.learnReceived && gScriptHooks.learning()) gScriptHooks.learnReceived(x);
  if (gWatch.active) WatchFeed(x);
  AutoReceiveScan(x);
  NumberDetect(x);
  return x;
}
