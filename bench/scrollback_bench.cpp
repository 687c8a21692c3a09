// Scroll-back figures: memory per line and the time to add 1,000,000 lines,
// and the viewer's search over them.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "capture/scrollback.h"
#include "capture/scrollback_view.h"
#include "config/config.h"

int main() {
  using Clock = std::chrono::steady_clock;
  ConfigSetCreationDefaults(0, 25);
  ScrollbackReset();
  gScrollback.limit = 0;  // no limit: measure the buffer itself
  constexpr int kLines = 1000000;
  std::string line(60, 'x');
  // uordblks is the number of bytes the malloc heap has handed out and not freed, so the
  // difference across the loop is the buffer's growth; each temporary `text` is freed before the
  // next line and is not counted.
  size_t before = mallinfo2().uordblks;
  auto t0 = Clock::now();
  for (int i = 0; i < kLines; ++i) {
    // Sixty 'x' plus the index gives 61 to 66 characters, e.g. i = 999999 gives 66, and every line
    // differs.
    std::string text = line + std::to_string(i);
    ScrollbackAdd(text.c_str());
  }
  auto t1 = Clock::now();
  size_t after = mallinfo2().uordblks;
  std::printf("add %d lines of ~66 characters: %.3f s (%.0f ns a line)\n", kLines,
              std::chrono::duration<double>(t1 - t0).count(),
              std::chrono::duration<double, std::nano>(t1 - t0).count() / kLines);
  std::printf("memory: %.1f bytes a line (%.1f MB in all)\n", static_cast<double>(after - before) / kLines,
              (after - before) / 1048576.0);
  auto t2 = Clock::now();
  // The text is in no line, so the search starts at the newest line and passes every line; a null
  // result prints -1.
  ScrollbackLine* found = ScrollbackFind(gScrollback.newest, "no such text anywhere");
  auto t3 = Clock::now();
  std::printf("search over %d lines without a match: %.3f s (ends at line %d)\n", kLines,
              std::chrono::duration<double>(t3 - t2).count(), found ? found->number : -1);
  ScrollbackReset();
  return 0;
}
