// Figures of a script waiting for text, with the real terminal threads over
// a socket line on the headless host: the time from the arrival of the byte
// that completes a FindKR match to the script's next statement, and the
// processor time per megabyte of received data while a script waits in
// FindKR, against the same stream shown with no script.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "config/config.h"
#include "core/session.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/host.h"
#include "port/port_driver.h"
#include "rexx/rexx_engine.h"
#include "rexx/script_functions.h"
#include "rexx/script_state.h"
#include "screen/virtual_screen.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> gMarks{0};
std::atomic<int64_t> gMarkNs{0};

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

std::string MakeStream(size_t bytes) {
  std::mt19937 rng(7);
  std::string s;
  s.reserve(bytes + 100);
  while (s.size() < bytes) {
    int len = static_cast<int>(rng() % 79);
    for (int i = 0; i < len; ++i) s.push_back(static_cast<char>('a' + rng() % 26));
    s += "\r\n";
  }
  s.resize(bytes);
  return s;
}

// Runs a script on this thread the way the terminal does: display paused,
// the program's functions and one of the benchmark's own.
void RunScript(const std::string& path) {
  std::vector<RexxFunctionEntry> functions = ScriptFunctions();
  functions.push_back({"BenchMarkKR", [](const std::vector<std::string>&, std::string* result) {
                         gMarkNs = NowNs();
                         ++gMarks;
                         result->clear();
                         return true;
                       }});
  RexxScriptHooks hooks;
  hooks.say = [](const std::string& line) { std::fprintf(stderr, "script: %s\n", line.c_str()); };
  TerminalPause();
  gScript.running = true;
  RexxRunScript(path, "", functions, "SubCmdKR", hooks);
  gScript.running = false;
  TerminalResume();
}

void WaitDrained(SocketPeer&, uint32_t before, size_t bytes) {
  while (PortRxTotal() - before < bytes || PortQueued() > 0 || VsPending())
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  size_t megabytes = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 50;
  TempDir dir;
  SocketPeer peer(dir.File("line.sock"));
  ConfigSetCreationDefaults(0, 25);
  gConfig.Line.Port = 9;
  std::strcpy(gConfig.Line.PipeName, peer.path().c_str());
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
    return 1;
  }
  PortReaderStart();
  SessionStartThreads();
  RexxSetUp();

  // Latency: the remote sends a prompt; the script's statement after FindKR
  // notes the time.
  std::string latencyScript = dir.File("latency.rex");
  std::ofstream(latencyScript) << "call SetKR 'TIMEOUT', 10\n"
                               << "do " << rounds << "\n  call FindKR 'login:'\n  call BenchMarkKR\nend\n";
  std::vector<double> samples;
  std::thread remote([&] {
    for (int i = 0; i < rounds; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int marks = gMarks.load();
      peer.Send("\r\nWelcome. login");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      int64_t sent = NowNs();
      peer.Send(":");
      while (gMarks.load() == marks) std::this_thread::sleep_for(std::chrono::microseconds(50));
      samples.push_back((gMarkNs.load() - sent) / 1e6);
    }
  });
  RunScript(latencyScript);
  remote.join();
  std::sort(samples.begin(), samples.end());
  std::printf("FindKR latency, matching byte -> next statement, %zu samples: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              samples.size(), samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back());

  // Processor time per megabyte: the stream shown with no script, then the
  // same stream while a script waits for the text that ends it.
  std::string stream = MakeStream(megabytes << 20);
  const std::string end = "\r\nEND-OF-STREAM\r\n";
  uint32_t before = PortRxTotal();
  double cpu0 = CpuSeconds();
  std::thread writer([&] { peer.Send(stream + end); });
  WaitDrained(peer, before, stream.size() + end.size());
  writer.join();
  double plain = CpuSeconds() - cpu0;

  std::string waitScript = dir.File("wait.rex");
  std::ofstream(waitScript) << "call SetKR 'TIMEOUT', 0\ncall FindKR 'END-OF-STREAM'\ncall BenchMarkKR\n";
  int marks = gMarks.load();
  before = PortRxTotal();
  cpu0 = CpuSeconds();
  std::thread writer2([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.Send(stream + end);
  });
  RunScript(waitScript);
  writer2.join();
  WaitDrained(peer, before, stream.size() + end.size());
  double waiting = CpuSeconds() - cpu0;
  if (gMarks.load() == marks) std::fprintf(stderr, "the waiting script never saw the end of the stream\n");
  std::printf("processor time for %zu MB: %.3f s shown with no script (%.1f ms/MB), %.3f s with a script in FindKR "
              "(%.1f ms/MB): %+.1f ms/MB\n",
              megabytes, plain, plain * 1000 / megabytes, waiting, waiting * 1000 / megabytes,
              (waiting - plain) * 1000 / megabytes);

  SessionStopThreads();
  PortReaderStop();
  PortClose();
  HostStop();
  return 0;
}
