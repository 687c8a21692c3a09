// The scroll-back list.
#include "capture/scrollback.h"

#include <ctime>

#include "capture/capture_output.h"
#include "config/config.h"

Scrollback gScrollback;

namespace {

uint32_t SystemSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

// ScrollbackSetClock replaces this with another clock, and null puts the system time back.
uint32_t (*gClock)() = SystemSeconds;

void FreeAll() {
  ScrollbackLine* line = gScrollback.oldest;
  while (line) {
    ScrollbackLine* next = line->next;
    delete line;
    line = next;
  }
  gScrollback.oldest = gScrollback.newest = nullptr;
  gScrollback.count = 0;
  gScrollback.lines = 0;
}

void DropOldest() {
  ScrollbackLine* old = gScrollback.oldest;
  if (!old) return;
  gScrollback.oldest = old->next;
  if (gScrollback.oldest)
    gScrollback.oldest->previous = nullptr;
  else
    gScrollback.newest = nullptr;
  delete old;
  // Only lines goes down; count keeps rising, so the numbers of kept lines stay distinct.
  --gScrollback.lines;
}

}  // namespace

void ScrollbackAdd(const char* text) {
  std::string line(text);
  // For an all-space line, find_last_not_of gives npos, npos + 1 wraps to 0 and trimmed is empty.
  std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
  if (line.find_first_not_of(' ') == std::string::npos) trimmed.clear();
  // The line is kept before it goes to the capture outputs, so that a notice
  // of a failed capture follows it in the scroll-back.
  if (gConfig.Options.ScrollBack) {
    // The scroll-back keeps the untrimmed text and only the capture outputs get the trimmed copy;
    // count + 1 numbers the line, so numbers keep rising after old lines are dropped.
    auto* node = new ScrollbackLine{std::move(line), gScrollback.count + 1, gClock(), nullptr, gScrollback.newest};
    ++gScrollback.count;
    if (gScrollback.newest)
      gScrollback.newest->next = node;
    else
      gScrollback.oldest = node;
    gScrollback.newest = node;
    // A limit of 0 or less keeps every line; otherwise the oldest are dropped until lines equals
    // limit, so with limit 3 a fourth line drops the first.
    ++gScrollback.lines;
    while (gScrollback.limit > 0 && gScrollback.lines > gScrollback.limit) DropOldest();
  }
  CaptureOutputText(trimmed.c_str());
}

void ScrollbackSetClock(uint32_t (*clock)()) { gClock = clock ? clock : SystemSeconds; }

void ScrollbackClear() {
  // Every line is freed and numbering starts again at 1.
  FreeAll();
  gScrollback.inUse = true;
}

void ScrollbackReset() {
  FreeAll();
  gScrollback.inUse = true;
}

// Only inUse is cleared; the kept lines stay until the next start or clear frees them.
void ScrollbackStop() { gScrollback.inUse = false; }

void ScrollbackStart() { ScrollbackReset(); }
