// Receive-path figures on the headless host with the real terminal threads,
// over a socket line: throughput of a 100 MB text stream through the TTY
// emulation, on a raw line, on a UTF-8 line (the decoder) and on a telnet
// line (the telnet codec on the line's own thread), and through the VT-102
// emulation on a raw line, one after the other in one run; the ceiling of a
// pseudo-terminal measured in the same run (a writer thread through a pty
// pair into a reader that discards) and the receive path as a fraction of
// it; and the latency from a byte written by the remote side to its cell on
// the display.
//
// receive_path_bench --memory: the process's resident memory (VmRSS) before,
// at its peak (VmHWM) and after a 300 MB burst and after 1 GB of text, with
// scroll-back off and on (at its default size).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <random>
#include <thread>
#include <vector>

#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "core/session.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/event.h"
#include "platform/host.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"
#include "support/process_memory.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint8_t> gExpected{0};
std::atomic<bool> gSeen{false};
Signal gSeenSignal;

void WatchCell() {
  uint8_t want = gExpected.load();
  if (!want || gSeen.load()) return;
  uint8_t cell[2];
  DisplayReadCells(0, 0, cell, 1);
  if (cell[0] == want) {
    gSeen = true;
    gSeenSignal.Notify();
  }
}

std::string MakeStream(size_t bytes) {
  std::mt19937 rng(42);
  std::string s;
  s.reserve(bytes + 100);
  while (s.size() < bytes) {
    int len = static_cast<int>(rng() % 79);
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(' ' + rng() % 95));
    s += "\r\n";
  }
  s.resize(bytes);
  return s;
}

// The terminal on a socket line to a peer, as the program runs it.
struct Session {
  Session(const char* prefix, int emulation, bool scrollBack) : peer(dir.File("line.sock")) {
    ConfigSetCreationDefaults(0, 25);
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s%s", prefix, peer.path().c_str());
    gConfig.Options.ScrollBack = scrollBack ? 1 : 0;
    HostStart(HostKind::Headless);
    DisplaySetRows(25);
    XlateSetIdentity();
    VsInit(24);
    LbReset();
    if (scrollBack) ScrollbackStart();
    gConfig.Options.Emulation = static_cast<int16_t>(emulation);
    EmuSelect(emulation);
    VsSetBacklogSource([] { return PortQueued(); });
    PortOpen(9, 0, 0, 8, 1);
    if (!peer.Accept()) {
      std::fprintf(stderr, "no connection\n");
      std::exit(1);
    }
    PortReaderStart();
    SessionStartThreads();
  }
  ~Session() {
    SessionStopThreads();
    PortReaderStop();
    PortClose();
    HostStop();
    ScrollbackReset();
    ScrollbackStop();
  }
  // Sends bytes (a writer thread calls write) and waits until all of them
  // are on the display; seconds taken.
  template <typename Writer>
  double Carry(size_t bytes, Writer write) {
    uint32_t before = PortRxTotal();
    auto t0 = Clock::now();
    std::thread writer(write);
    while (PortRxTotal() - before < bytes || PortQueued() > 0 || VsPending())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto t1 = Clock::now();
    writer.join();
    return std::chrono::duration<double>(t1 - t0).count();
  }
  TempDir dir;
  SocketPeer peer;
};

const char* EmulationName(int emulation) { return emulation == 3 ? "VT-102" : "TTY"; }

// One line kind ("" raw, "utf8:", "telnet:") and emulation: the stream's
// throughput in MB/s, and with `latency` the latency figures.
double Run(const char* prefix, int emulation, const std::string& stream, bool latency) {
  size_t megabytes = stream.size() >> 20;
  Session session(prefix, emulation, false);
  SocketPeer& peer = session.peer;
  double seconds = session.Carry(stream.size(), [&] { peer.Send(stream); });
  std::printf("receive path, %s, %s line, %zu MB: %.3f s, %.1f MB/s\n", EmulationName(emulation),
              *prefix ? prefix : "raw", megabytes, seconds, megabytes / seconds);
  double rate = megabytes / seconds;
  if (!latency) return rate;

  // Latency: one byte at a time on a quiet line, into the top-left cell.
  peer.Send("\f");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  DisplaySetChangeListener(WatchCell);
  std::vector<double> samples;
  for (int i = 0; i < 300; ++i) {
    uint8_t c = static_cast<uint8_t>('A' + i % 26);
    peer.Send("\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    gSeen = false;
    gExpected = c;
    auto s0 = Clock::now();
    peer.Send(std::string(1, static_cast<char>(c)));
    while (!gSeen) gSeenSignal.WaitFor(100);
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s0).count());
    gExpected = 0;
  }
  DisplaySetChangeListener(nullptr);
  std::sort(samples.begin(), samples.end());
  std::printf("latency byte -> display cell over %zu samples: median %.3f ms, p90 %.3f ms, max %.3f ms\n",
              samples.size(), samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back());
  return rate;
}

// The pseudo-terminal's ceiling: the stream written by a thread into the
// slave side of a raw pty pair and read from the master side by a reader
// that throws it away, as a terminal program's line from a local program.
double PtyCeiling(const std::string& stream) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 0;
  }
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  auto t0 = Clock::now();
  std::thread writer([&] {
    size_t at = 0;
    while (at < stream.size()) {
      ssize_t w = ::write(slave, stream.data() + at, std::min<size_t>(stream.size() - at, 64 << 10));
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
  });
  std::vector<char> buffer(64 << 10);
  size_t got = 0;
  while (got < stream.size()) {
    ssize_t r = ::read(master, buffer.data(), buffer.size());
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  writer.join();
  ::close(slave);
  ::close(master);
  double rate = static_cast<double>(stream.size() >> 20) / seconds;
  std::printf("pseudo-terminal ceiling, %zu MB: %.3f s, %.1f MB/s\n", stream.size() >> 20, seconds, rate);
  return rate;
}


// Starts VmHWM afresh at the current resident size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Sends `bytes` of text (a 4 MB piece over and over, so the benchmark's own
// memory stays small) and prints the memory before, at the peak and after.
void MemoryRun(const char* what, size_t bytes, bool scrollBack, const std::string& piece) {
  Session session("", 0, scrollBack);
  // The terminal has shown something already, so the receive queue and the
  // display have their working memory before the burst.
  double warm = session.Carry(piece.size(), [&] { session.peer.Send(piece); });
  (void)warm;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ProcessMemory before = ReadProcessMemory();
  ResetPeak();
  double seconds = session.Carry(bytes, [&] {
    for (size_t sent = 0; sent < bytes; sent += piece.size()) session.peer.Send(piece);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ProcessMemory after = ReadProcessMemory();
  std::printf("memory, %s, scroll-back %s: before %.1f MB, peak %.1f MB, after %.1f MB (%.1f MB/s, %d lines kept)\n",
              what, scrollBack ? "on" : "off", before.rssMb, after.hwmMb, after.rssMb,
              static_cast<double>(bytes >> 20) / seconds, gScrollback.lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
    std::string piece = MakeStream(4 << 20);
    for (bool scrollBack : {false, true}) {
      MemoryRun("300 MB burst", size_t{300} << 20, scrollBack, piece);
      MemoryRun("1 GB of text", size_t{1024} << 20, scrollBack, piece);
    }
    return 0;
  }
  size_t megabytes = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 100;
  // The stream is text without 0xFF, so the telnet line passes it unchanged
  // (a peer that answers no option leaves the line in its starting mode).
  std::string stream = MakeStream(megabytes << 20);
  double ceiling = PtyCeiling(stream);
  double raw = Run("", 0, stream, true);
  double utf8 = Run("utf8:", 0, stream, false);
  double telnet = Run("telnet:", 0, stream, false);
  double vt102 = Run("", 3, stream, false);
  std::printf("against the raw line: UTF-8 %.2f, telnet %.2f\n", utf8 / raw, telnet / raw);
  if (ceiling > 0)
    std::printf("against the pseudo-terminal: TTY raw %.2f, UTF-8 %.2f, telnet %.2f, VT-102 %.2f\n", raw / ceiling,
                utf8 / ceiling, telnet / ceiling, vt102 / ceiling);
  return 0;
}
