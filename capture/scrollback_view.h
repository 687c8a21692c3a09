// The scroll-back viewer: pages through the buffer over the terminal area,
// marks a block, searches, saves and quotes.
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
// Writes the header and the lines begin..end (trailing spaces removed) to a
// file; false when it cannot be created.
bool ScrollbackWriteFile(const std::string& path, ScrollbackLine* begin, ScrollbackLine* end);
