// The scroll-back buffer: every finished line of the session, oldest first.
#pragma once

#include <cstdint>
#include <string>

struct ScrollbackLine {
  std::string text;  // at most 80 characters, trailing spaces kept
  int32_t number;
  ScrollbackLine* next;      // newer
  ScrollbackLine* previous;  // older
};

struct Scrollback {
  ScrollbackLine* oldest = nullptr;
  ScrollbackLine* newest = nullptr;
  int32_t count = 0;
  bool inUse = false;
};

extern Scrollback gScrollback;

void ScrollbackAdd(const char* text);
void ScrollbackClear();
void ScrollbackReset();
void ScrollbackStop();
// Switches scroll-back on at start-up (empty, in use).
void ScrollbackStart();
