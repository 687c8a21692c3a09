// Receive throughput of an emulation, headless: a generated stream of colour
// changes, cursor moves, erases, text and scrolling is fed in 4 KB blocks to
// EmuReceiveBlock (or, with "bytes", byte by byte to EmuReceive) with a
// VsFlush after each 4 KB, as the screen thread does.  When built with
// libvterm the same stream is parsed into its 80x25 screen in the same run
// for comparison.
//
//   emulation_throughput_bench [emulation number, default 1] [megabytes, default 100] [blocks|bytes]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "emulation/emulation.h"
#include "platform/display.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"

#ifdef KR_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr size_t kChunkBytes = 1 << 20;  // the generated block, repeated
constexpr size_t kFlushEvery = 4096;

struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// One megabyte of what a busy remote screen sends: mostly text in colour,
// with positioning, erasing and line feeds that scroll.
std::string GenerateChunk() {
  Random rng;
  std::string s;
  char buf[32];
  while (s.size() < kChunkBytes) {
    switch (rng.Below(10)) {
      case 0:
      case 1:
        std::snprintf(buf, sizeof buf, "\x1b[%d;3%d;4%dm", rng.Below(2), rng.Below(8), rng.Below(8));
        s += buf;
        break;
      case 2:
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", 1 + rng.Below(24), 1 + rng.Below(80));
        s += buf;
        break;
      case 3:
        s += rng.Below(2) ? "\x1b[K" : "\x1b[0m";
        break;
      case 4:
        std::snprintf(buf, sizeof buf, "\x1b[%d%c", 1 + rng.Below(5), "ABCD"[rng.Below(4)]);
        s += buf;
        break;
      case 5:
        s += rng.Below(50) ? "\r\n" : "\x1b[2J";
        break;
      default:
        for (int n = 8 + rng.Below(40); n > 0; --n) s += static_cast<char>(' ' + rng.Below(95));
        break;
    }
  }
  // End at the bottom row so every pass through the block scrolls.
  s += "\x1b[24;1H\r\n";
  return s;
}

// Both the wall time and this thread's processor time are measured: on a
// busy machine the processor time is the steadier figure.
struct Timer {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = ThreadCpuSeconds();
  static double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};

struct Rate {
  double wall, cpu;  // MB/s
};

Rate RateSince(const Timer& t, size_t bytes) {
  double mb = static_cast<double>(bytes) / (1 << 20);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t.wall).count();
  return {mb / wall, mb / (Timer::ThreadCpuSeconds() - t.cpu)};
}

Rate RunEmulation(int number, const std::string& chunk, size_t total, bool byBytes) {
  ConfigSetCreationDefaults(0, 25);
  gConfig.Options.ScrollBack = 0;  // lines are built and dropped, not kept
  DisplaySetRows(25);
  VsInit(24);
  VsSetRegion(1, 24, 0);
  LbReset();
  PortSetSleepFunction([](int) {});
  EmuSelect(number);
  gEmulationOps.Bell = [] {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
  size_t fed = 0, sinceFlush = 0;
  Timer start;
  while (fed < total) {
    if (byBytes) {
      for (size_t at = 0; at < chunk.size(); ++at) {
        EmuReceive(bytes[at], bytes[at]);
        if (++sinceFlush == kFlushEvery) {
          VsFlush();
          sinceFlush = 0;
        }
      }
    } else {
      // The raw and the shown bytes are the same: no translation.
      for (size_t at = 0; at < chunk.size(); at += kFlushEvery) {
        size_t n = std::min(kFlushEvery, chunk.size() - at);
        EmuReceiveBlock(bytes + at, bytes + at, n);
        VsFlush();
      }
    }
    fed += chunk.size();
  }
  EmuFlush();
  return RateSince(start, fed);
}

#ifdef KR_HAVE_VTERM
Rate RunVterm(const std::string& chunk, size_t total) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  size_t fed = 0;
  Timer start;
  while (fed < total) {
    for (size_t at = 0; at < chunk.size(); at += kFlushEvery) {
      size_t n = std::min(kFlushEvery, chunk.size() - at);
      vterm_input_write(vt, chunk.data() + at, n);
      vterm_screen_flush_damage(screen);
    }
    fed += chunk.size();
  }
  Rate rate = RateSince(start, fed);
  vterm_free(vt);
  return rate;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int number = argc > 1 ? std::atoi(argv[1]) : 1;
  long megabytes = argc > 2 ? std::atol(argv[2]) : 100;
  std::string mode = argc > 3 ? argv[3] : "blocks";
  if (number < 0 || number >= kEmulationCount || megabytes <= 0 || (mode != "blocks" && mode != "bytes")) {
    std::fprintf(stderr, "usage: %s [emulation 0-4] [megabytes] [blocks|bytes]\n", argv[0]);
    return 2;
  }
  std::string chunk = GenerateChunk();
  size_t total = static_cast<size_t>(megabytes) << 20;
  std::printf("stream: %ld MB of colour changes, cursor moves, erases, text and scrolling\n", megabytes);
  Rate ours = RunEmulation(number, chunk, total, mode == "bytes");
  std::printf("%-10s emulation %d: %8.1f MB/s wall, %8.1f MB/s processor time (%s)\n", EmulationTable.names[number],
              number, ours.wall, ours.cpu, mode.c_str());
#ifdef KR_HAVE_VTERM
  Rate theirs = RunVterm(chunk, total);
  std::printf("%-10s 80x25:       %8.1f MB/s wall, %8.1f MB/s processor time\n", "libvterm", theirs.wall,
              theirs.cpu);
#else
  std::printf("libvterm not found at build time: no comparison\n");
#endif
  return 0;
}
