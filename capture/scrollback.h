// The scroll-back buffer: every finished line of the session, oldest first.
#pragma once

#include <cstdint>
#include <string>

struct ScrollbackLine {
  std::string text;  // at most 80 characters, trailing spaces kept
  int32_t number;
  uint32_t time;             // when the line arrived: seconds since 1970 (UTC)
  ScrollbackLine* next;      // newer
  ScrollbackLine* previous;  // older
};

// The buffer keeps at most `limit` lines; past that the oldest lines are
// dropped first, so a session of any length stays within a known amount of
// memory (about 150 bytes a line).
constexpr int32_t kScrollbackDefaultLimit = 200000;

struct Scrollback {
  ScrollbackLine* oldest = nullptr;
  ScrollbackLine* newest = nullptr;
  int32_t count = 0;  // the running line number of the newest line
  int32_t lines = 0;  // lines held now
  int32_t limit = kScrollbackDefaultLimit;
  bool inUse = false;
};

extern Scrollback gScrollback;

// Keeps a finished line, stamped with the clock's time, and hands it to the
// capture outputs.
void ScrollbackAdd(const char* text);
// The clock that stamps new lines (seconds since 1970); null puts back the
// system clock.  Tests set one of their own.
void ScrollbackSetClock(uint32_t (*clock)());
void ScrollbackClear();
void ScrollbackReset();
void ScrollbackStop();
// Switches scroll-back on at start-up (empty, in use).
void ScrollbackStart();
