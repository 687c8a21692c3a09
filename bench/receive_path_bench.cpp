// Receive-path figures on the headless host with the real terminal threads,
// over a socket line: throughput of a 100 MB text stream through the TTY
// emulation, on a raw line, on a UTF-8 line (the decoder) and on a telnet
// line (the telnet codec on the line's own thread), one after the other in
// one run; and the latency from a byte written by the remote side to its
// cell on the display.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "config/config.h"
#include "core/session.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/event.h"
#include "platform/host.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"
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

// One line kind ("" raw, "utf8:", "telnet:"): the stream's throughput in
// MB/s, and with `latency` the latency figures.
double Run(const char* prefix, const std::string& stream, bool latency) {
  size_t megabytes = stream.size() >> 20;
  TempDir dir;
  SocketPeer peer(dir.File("line.sock"));
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Port = 9;
  std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s%s", prefix, peer.path().c_str());
  gConfig.Options.ScrollBack = 0;
  HostStart(HostKind::Headless);
  DisplaySetRows(25);
  XlateSetIdentity();
  VsInit(24);
  gConfig.Options.Emulation = 0;
  EmuSelect(0);
  VsSetBacklogSource([] { return PortQueued(); });
  PortOpen(9, 0, 0, 8, 1);
  if (!peer.Accept()) {
    std::fprintf(stderr, "no connection\n");
    std::exit(1);
  }
  PortReaderStart();
  SessionStartThreads();

  // Throughput.
  uint32_t before = PortRxTotal();
  auto t0 = Clock::now();
  std::thread writer([&] { peer.Send(stream); });
  while (PortRxTotal() - before < stream.size() || PortQueued() > 0 || VsPending())
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  auto t1 = Clock::now();
  writer.join();
  double seconds = std::chrono::duration<double>(t1 - t0).count();
  std::printf("receive path, TTY, %s line, %zu MB: %.3f s, %.1f MB/s\n", *prefix ? prefix : "raw", megabytes,
              seconds, megabytes / seconds);
  double rate = megabytes / seconds;
  if (!latency) {
    SessionStopThreads();
    PortReaderStop();
    PortClose();
    HostStop();
    return rate;
  }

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

  SessionStopThreads();
  PortReaderStop();
  PortClose();
  HostStop();
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 100;
  // The stream is text without 0xFF, so the telnet line passes it unchanged
  // (a peer that answers no option leaves the line in its starting mode).
  std::string stream = MakeStream(megabytes << 20);
  double raw = Run("", stream, true);
  double utf8 = Run("utf8:", stream, false);
  double telnet = Run("telnet:", stream, false);
  std::printf("against the raw line: UTF-8 %.2f, telnet %.2f\n", utf8 / raw, telnet / raw);
  return 0;
}
