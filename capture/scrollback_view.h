// The scroll-back viewer: pages through the buffer over the terminal area,
// marks a block, searches, saves and quotes; shows when each line arrived
// and jumps to a time of day.
#pragma once

#include <cstdint>
#include <string>

#include "capture/scrollback.h"

struct ScrollbackViewState {
  std::string searchText;  // kept for the run of the program
  // Block marks as running line numbers (0 = not set), so lines dropped or
  // cleared meanwhile leave nothing dangling.
  int32_t begin = 0;
  int32_t end = 0;
  // The time column: "HH:MM:SS " before each line, on the screen and in the
  // saved files (kept for the run of the program, toggled with T).
  bool showTimes = false;
};

extern ScrollbackViewState gScrollbackView;

void ScrollbackView();
void ScrollbackSave();
void ScrollbackSaveBlock(ScrollbackLine* begin, ScrollbackLine* end);
// Sends the block to the remote side with the quote prefix; a key cancels.
// Marks the wrong way round are swapped.
void ScrollbackQuote(ScrollbackLine* begin, ScrollbackLine* end);
// The line with a running number, or null when it is not held.
ScrollbackLine* ScrollbackLineNumbered(int32_t number);
void ScrollbackAskClear();

// The search: from the line before `from` towards older lines, ignoring
// case; the oldest line when nothing matches.
ScrollbackLine* ScrollbackFind(ScrollbackLine* from, const std::string& text);
// Writes the header and the lines begin..end (trailing spaces removed), each
// after its arrival time ("HH:MM:SS ") when withTimes, as the whole new file
// through the crash-safe save; false when it cannot be written.
bool ScrollbackWriteFile(const std::string& path, ScrollbackLine* begin, ScrollbackLine* end,
                         bool withTimes = false);

// A line's arrival time as local "HH:MM:SS".
std::string ScrollbackTimeText(uint32_t time);
// The time of day "HH:MM" or "HH:MM:SS" (blanks around it allowed) as
// seconds since 1970 on the local date of `now`; false when it is no time.
bool ScrollbackParseTime(const std::string& text, uint32_t now, uint32_t* time);
// The oldest line that arrived at or after `time`, or null when none did.
ScrollbackLine* ScrollbackFindTime(uint32_t time);
