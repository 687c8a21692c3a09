// The soak run: one long session with the program's real terminal threads on
// the headless host, over a socket line, checked for memory and descriptors
// that grow with the session's length.
//
// Each cycle connects the line (HANG-UP on a line without carrier connects
// again), sends a share of mixed ANSI text (colours, cursor moves, erases,
// scroll-region requests, line text, CR LF; fixed seed) and waits until the
// display shows its end, in some cycles lets `/usr/bin/sz` on the far end
// send a file that the automatic download receives (compared with the
// source and checked in the usage log, then deleted), and hangs the line up.  The scroll-back is on at its
// default size; the first cycle sends enough lines to fill it, so the later
// figures are of a full buffer.
//
// Full scale is 1 GiB of text, 200 transfers and 1,000 reconnects;
// `--scale S` (or KR_SOAK_SCALE) shrinks all three together.
//
// VmRSS, VmHWM and the open descriptors are read at the start (after the
// first cycle), after the first minute or the first tenth of the cycles
// (whichever comes first) and at the end (after the last hang-up).  The run
// fails when the end VmRSS is more than 10% above the second figure, when the
// descriptors at the end differ from those at the start, when a received file
// differs from its source or when a transfer fails.  A failure ends the
// process at once and leaves the run's temporary directory for a look.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "capture/scrollback.h"
#include "config/config.h"
#include "core/commands.h"
#include "core/emulation_host.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/host.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"
#include "support/peer_program.h"
#include "support/process_memory.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer/front_end.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators keep freed memory back (quarantine, shadow and
// history), so resident memory grows with the work done whatever the
// program does; their own leak and race reports judge those builds.
constexpr bool kJudgeMemory = false;
#else
constexpr bool kJudgeMemory = true;
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSz = "/usr/bin/sz";
constexpr double kFullTextBytes = 1024.0 * 1024 * 1024;
constexpr int kFullTransfers = 200;
constexpr int kFullReconnects = 1000;
constexpr size_t kShareBytes = 1 << 20;  // text per cycle
constexpr int kTerminalRows = 24;
constexpr double kRssSlack = 1.10;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "soak_run: FAILED: %s\n", what.c_str());
  std::fflush(stderr);
  // The threads may be anywhere: the process ends without unwinding them.
  std::_Exit(1);
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Figures {
  double rssMb = 0, hwmMb = 0;
  int descriptors = 0;
  std::string open;  // what each descriptor is, for the report of a change
};

Figures MeasureOnce() {
  Figures f;
  ProcessMemory memory = ReadProcessMemory();
  f.rssMb = memory.rssMb;
  f.hwmMb = memory.hwmMb;
  // The directory stream's own descriptor is among the entries, every time.
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      ++f.descriptors;
      char target[512] = {};
      std::string link = std::string("/proc/self/fd/") + e->d_name;
      ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      f.open += std::string("  ") + e->d_name + " -> " + (n > 0 ? target : "?") + "\n";
    }
    closedir(d);
  }
  return f;
}

// The other threads open files for a moment now and then (telling a lost
// carrier looks up a key in the macro help file's directory): the smallest
// of a few counts a little apart is the descriptors the process keeps.
Figures Measure() {
  Figures f = MeasureOnce();
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Figures again = MeasureOnce();
    if (again.descriptors < f.descriptors) f = again;
  }
  return f;
}

void Print(const char* when, const Figures& f) {
  std::printf("%-34s VmRSS %8.1f MB   VmHWM %8.1f MB   descriptors %d\n", when, f.rssMb, f.hwmMb, f.descriptors);
  std::fflush(stdout);
}

// Runs `work` on the command thread the way a key's command runs there (the
// terminal paused around it) and waits until it has run.
void OnCommandThread(const char* what, std::function<void()> work, bool pause = true) {
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  SessionPost([done, work = std::move(work), pause] {
    if (pause) TerminalPause();
    work();
    if (pause) TerminalResume();
    std::lock_guard<std::mutex> lock(done->mutex);
    done->done = true;
    done->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(done->mutex);
  if (!done->cv.wait_for(lock, std::chrono::seconds(60), [&] { return done->done; }))
    Fail(std::string(what) + ": the command thread did not carry it out within 60 s");
}

// The user's HANG-UP command: on a connected socket line it disconnects, on
// one without carrier it connects again.
void HangUpCommand() { OnCommandThread("HANG-UP", [] { RunCommand("HANG-UP"); }); }

// Mixed ANSI text from one seeded generator.  Printable characters exclude
// '*', so no run of text can look like the header that starts an automatic
// download; the only control bytes are CR, LF, BS and ESC.
class TextSource {
 public:
  explicit TextSource(uint32_t seed) : rng_(seed) {}

  // Appends about `bytes` of text to `out`; the line ends it held.
  size_t Append(std::string& out, size_t bytes) {
    size_t lineEnds = 0;
    const size_t end = out.size() + bytes;
    char sequence[32];
    while (out.size() < end) {
      unsigned pick = Below(100);
      if (pick < 50) {
        unsigned length = 1 + Below(79);
        for (unsigned i = 0; i < length; ++i) {
          char c = static_cast<char>(' ' + Below(95));
          out.push_back(c == '*' ? '+' : c);
        }
      } else if (pick < 75) {
        out += "\r\n";
        ++lineEnds;
      } else if (pick < 85) {
        // SGR: a reset, intensity, blink, reverse, foreground and background.
        static const int kRenditions[] = {0, 1, 5, 7, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
        int a = kRenditions[Below(20)], b = kRenditions[Below(20)];
        std::snprintf(sequence, sizeof sequence, Below(2) ? "\x1b[%d;%dm" : "\x1b[%dm", a, b);
        out += sequence;
      } else if (pick < 90) {
        std::snprintf(sequence, sizeof sequence, "\x1b[%u;%uH", 1 + Below(kTerminalRows), 1 + Below(80));
        out += sequence;
      } else if (pick < 93) {
        static const char* kMoves[] = {"\x1b[%uA", "\x1b[%uB", "\x1b[%uC", "\x1b[%uD"};
        std::snprintf(sequence, sizeof sequence, kMoves[Below(4)], 1 + Below(10));
        out += sequence;
      } else if (pick < 96) {
        static const char* kErase[] = {"\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J"};
        out += kErase[Below(5)];
      } else if (pick < 97) {
        out += "\x1b[2J";
      } else if (pick < 98) {
        // A scroll region and its reset, as a host asks for them (the ANSI
        // emulation does not act on them and shows them as text).
        unsigned top = 1 + Below(12);
        std::snprintf(sequence, sizeof sequence, "\x1b[%u;%ur", top, top + 1 + Below(kTerminalRows - top));
        out += sequence;
        out += "\x1b[r";
      } else if (pick < 99) {
        out += Below(2) ? "\x1b[s" : "\x1b[u";
      } else {
        out += Below(2) ? "\b" : (Below(2) ? "\x1b[?7l" : "\x1b[?7h");
      }
    }
    return lineEnds;
  }

 private:
  unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  std::mt19937 rng_;
};

// True once a row of the terminal area shows `text`.
bool DisplayShows(const std::string& text) {
  for (int r = 0; r < kTerminalRows; ++r)
    if (DisplayRowText(r).find(text) != std::string::npos) return true;
  return false;
}

struct Plan {
  double scale = 0;
  int cycles = 0;
  int transfers = 0;
  double textBytes = 0;
};

class Soak {
 public:
  explicit Soak(const Plan& plan)
      : plan_(plan), inDir_(dir_.path()), peer_(dir_.File("line.sock")), text_(20261214), files_(4242) {
    if (!peer_.listening()) Fail("cannot listen on " + peer_.path());
    std::filesystem::create_directory(dir_.File("src"));
    std::filesystem::create_directory(dir_.File("down"));
    share_.reserve(kShareBytes + 256);
  }

  // The program's start-up for a socket line on the headless host, as
  // krterm runs it: the emulation and its reply host, the automatic download
  // handed to the command thread, the port reader, the terminal's start (the
  // scroll-back and the line opened), then the terminal threads.
  void Start() {
    ConfigSetCreationDefaults(0, 25);
    Config& cfg = gConfig;
    cfg.Line.Port = 9;
    cfg.Line.Speed = 115200;
    std::snprintf(cfg.Line.PipeName, sizeof cfg.Line.PipeName, "%s", peer_.path().c_str());
    cfg.Options.Emulation = 1;  // ANSI
    cfg.Options.ScrollBack = 1;
    cfg.Options.AutoDownload = 1;
    // The usage log records each transfer's outcome as the program saw it.
    cfg.Options.Log = 1;
    CONFIG_SET_TEXT(cfg.Options.DownloadDir, dir_.File("down").c_str());
    if (!HostStart(HostKind::Headless)) Fail("the headless host did not start");
    DisplaySetRows(25);
    EmuSetHost(EmulationPortHost());
    XlateSetIdentity();
    VsSetBacklogSource([] { return PortQueued(); });
    VsInit(kTerminalRows);
    EmuSelect(cfg.Options.Emulation);
    PortSetEchoHandler(TerminalEchoTyped);
    StartupInstallTransferHooks();
    ProtocolTableBuildDefaults();
    PortReaderStart();
    TerminalStart();
    if (!peer_.Accept()) Fail("the terminal did not connect to the socket line at start-up");
    SessionStartThreads();
    // The session begins on the line opened at start-up; the cycles connect
    // afresh each time.
    peer_.Send("soak start\r\n");
    WaitShown("soak start");
    HangUp();
  }

  void Stop() {
    SessionStopThreads();
    PortReaderStop();
    TransferSetSessionHooks(nullptr, nullptr);
    EmuRepliesStop();
    EmuSetHost(nullptr);
    PortClose();
    PortSetEchoHandler(nullptr);
    std::printf("scroll-back at the end: %d lines (limit %d)\n", gScrollback.lines, gScrollback.limit);
    std::fflush(stdout);
    ScrollbackReset();
    ScrollbackStop();
    HostStop();
  }

  void Cycle(int index, bool transfer) {
    Connect();
    if (index == 0) {
      // Enough lines to fill the scroll-back to its limit, so the figures
      // after this cycle are those of a full buffer.
      size_t lineEnds = 0;
      while (lineEnds < static_cast<size_t>(kScrollbackDefaultLimit) + kScrollbackDefaultLimit / 10)
        lineEnds += SendShare(kShareBytes);
    }
    SendShare(ShareFor(index));
    ShowEnd(index);
    if (transfer) Download();
    HangUp();
  }

  double textBytes() const { return static_cast<double>(sentBytes_); }
  int transfers() const { return transfers_; }
  int reconnects() const { return reconnects_; }

 private:
  // Text for this cycle so the whole run comes to the planned amount.
  size_t ShareFor(int index) const {
    double left = plan_.textBytes - static_cast<double>(sentBytes_);
    int cyclesLeft = plan_.cycles - index;
    if (left <= 0 || cyclesLeft <= 0) return 4096;
    return std::max<size_t>(4096, static_cast<size_t>(left / cyclesLeft));
  }

  void Connect() {
    HangUpCommand();
    if (!peer_.Accept()) Fail("HANG-UP did not connect the socket line again (reconnect " +
                              std::to_string(reconnects_ + 1) + ")");
    ++reconnects_;
  }

  void HangUp() {
    HangUpCommand();
    // The program has closed its end: the far side reads the end of the
    // connection (after anything still on its way), then closes its own.
    auto t0 = Clock::now();
    for (;;) {
      int left = 5000 - static_cast<int>(Seconds(t0) * 1000);
      pollfd p{peer_.client(), POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) Fail("HANG-UP did not close the socket line within 5 s");
      char buffer[4096];
      ssize_t n = read(peer_.client(), buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0 && errno != EINTR) Fail(std::string("reading the closed line failed: ") + std::strerror(errno));
    }
    peer_.CloseClient();
  }

  // Sends `bytes` of text in pieces of at most 1 MiB; the line ends it held.
  size_t SendShare(size_t bytes) {
    size_t lineEnds = 0;
    while (bytes > 0) {
      size_t piece = std::min(bytes, kShareBytes);
      share_.clear();
      lineEnds += text_.Append(share_, piece);
      peer_.Send(share_);
      sentBytes_ += share_.size();
      bytes -= std::min(bytes, share_.size());
    }
    return lineEnds;
  }

  // The cycle's last words, on a plain line at the bottom: shown once the
  // emulation has taken everything sent before them.
  void ShowEnd(int index) {
    std::string mark = "soak cycle " + std::to_string(index + 1) + " shown";
    std::string end = "\x1b[0m\x1b[?7h\x1b[" + std::to_string(kTerminalRows) + ";1H\r\n" + mark + "\r\n";
    peer_.Send(end);
    sentBytes_ += end.size();
    WaitShown(mark);
  }

  void WaitShown(const std::string& mark) {
    auto t0 = Clock::now();
    while (!DisplayShows(mark)) {
      if (Seconds(t0) > 120) Fail("the display did not show \"" + mark + "\" within 120 s");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // A file of 64 to 256 KiB sent by sz from the far end; the automatic
  // download receives it into the download directory.
  void Download() {
    ++transfers_;
    char name[32];
    std::snprintf(name, sizeof name, "soak%04d.bin", transfers_);
    std::string source = dir_.File(std::string("src/") + name);
    std::string received = dir_.File(std::string("down/") + name);
    size_t size = (64u << 10) + files_() % ((192u << 10) + 1);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(files_());
    WriteFileBytes(source, bytes);

    pid_t sz = SpawnOnLine(peer_.client(), dir_.File("src"), {kSz, "-q", name});
    if (sz < 0) Fail("cannot start " + std::string(kSz));
    int status = 0;
    auto t0 = Clock::now();
    for (;;) {
      pid_t r = waitpid(sz, &status, WNOHANG);
      if (r == sz) break;
      if (r < 0) Fail("lost the sz process of transfer " + std::to_string(transfers_));
      if (Seconds(t0) > 120) {
        kill(sz, SIGKILL);
        waitpid(sz, nullptr, 0);
        Fail("transfer " + std::to_string(transfers_) + ": sz did not finish within 120 s");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Fail("transfer " + std::to_string(transfers_) + " failed: sz ended with wait status " + std::to_string(status));
    // The download runs as work posted to the command thread; work posted
    // after it runs once it has finished and the terminal is going again.
    OnCommandThread("the end of the download", [] {}, false);
    std::error_code ec;
    if (!std::filesystem::exists(received, ec))
      Fail("transfer " + std::to_string(transfers_) + ": " + received + " was not received");
    if (ReadFileBytes(received) != bytes)
      Fail("transfer " + std::to_string(transfers_) + ": " + received + " differs from its source (" +
           std::to_string(std::filesystem::file_size(received, ec)) + " bytes received, " + std::to_string(size) +
           " sent)");
    std::filesystem::remove(received, ec);
    std::filesystem::remove(source, ec);
    // The receiving end's own verdict, from what the log gained since the
    // last transfer.
    std::string log = ReadFileBytes(dir_.File(CONFIG_TEXT(gConfig.Options.LogFile)));
    std::string since = log.substr(std::min(logSeen_, log.size()));
    logSeen_ = log.size();
    if (since.find("Error while receiving") != std::string::npos ||
        since.find("File(s) received successfully") == std::string::npos)
      Fail("transfer " + std::to_string(transfers_) + ": the usage log does not tell a successful download:\n" + since);
  }

  Plan plan_;
  TempDir dir_;
  // Whatever the program writes in its working directory stays in the run's
  // own directory.
  ScopedChdir inDir_;
  SocketPeer peer_;
  TextSource text_;
  std::mt19937 files_;
  std::string share_;
  size_t sentBytes_ = 0;
  int transfers_ = 0;
  int reconnects_ = 0;
  size_t logSeen_ = 0;
};

double ScaleFrom(int argc, char** argv) {
  const char* text = std::getenv("KR_SOAK_SCALE");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      text = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--scale S]   (S from 0.001 to 1; KR_SOAK_SCALE sets it too)\n", argv[0]);
      std::exit(2);
    }
  }
  if (!text) return 0.01;
  char* end = nullptr;
  double scale = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(scale >= 0.001 && scale <= 1.0)) {
    std::fprintf(stderr, "soak_run: the scale must be a number from 0.001 to 1, not \"%s\"\n", text);
    std::exit(2);
  }
  return scale;
}

}  // namespace

int main(int argc, char** argv) {
  Plan plan;
  plan.scale = ScaleFrom(argc, argv);
  plan.cycles = std::max(1, static_cast<int>(kFullReconnects * plan.scale + 0.5));
  plan.transfers = std::min(plan.cycles, std::max(1, static_cast<int>(kFullTransfers * plan.scale + 0.5)));
  plan.textBytes = kFullTextBytes * plan.scale;
  if (access(kSz, X_OK) != 0) Fail(std::string(kSz) + " is missing (scripts/setup.sh installs lrzsz)");
  signal(SIGPIPE, SIG_IGN);
  std::printf("soak: scale %g: %d cycles (reconnects), %d transfers, %.1f MB of text; scroll-back on, %d lines\n",
              plan.scale, plan.cycles, plan.transfers, plan.textBytes / 1e6, kScrollbackDefaultLimit);
  std::fflush(stdout);

  auto t0 = Clock::now();
  Soak soak(plan);
  soak.Start();
  // The checkpoint: the first minute, or the first tenth of the cycles,
  // whichever comes first (and never before the second cycle).
  const int tenth = std::max(2, plan.cycles / 10);
  Figures start, checkpoint, end;
  bool checked = false;
  for (int i = 0; i < plan.cycles; ++i) {
    // Transfers spread evenly over the cycles.
    bool transfer = (static_cast<long>(i + 1) * plan.transfers) / plan.cycles !=
                    (static_cast<long>(i) * plan.transfers) / plan.cycles;
    soak.Cycle(i, transfer);
    if (i == 0) {
      start = Measure();
      Print("start (after the first cycle):", start);
    }
    if (!checked && i > 0 && (i + 1 >= tenth || Seconds(t0) >= 60.0 || i + 1 == plan.cycles)) {
      checked = true;
      checkpoint = Measure();
      char when[64];
      std::snprintf(when, sizeof when, "after cycle %d (%.0f s):", i + 1, Seconds(t0));
      Print(when, checkpoint);
    }
  }
  end = Measure();
  double seconds = Seconds(t0);
  Print("end (after the last hang-up):", end);
  std::printf("totals: %.1f MB of text, %d transfers, %d reconnects, %.1f s\n", soak.textBytes() / 1e6,
              soak.transfers(), soak.reconnects(), seconds);
  std::fflush(stdout);
  soak.Stop();

  if (plan.cycles == 1) checkpoint = start;
  bool failed = false;
  if (kJudgeMemory && end.rssMb > checkpoint.rssMb * kRssSlack) {
    std::fprintf(stderr, "soak_run: FAILED: VmRSS grew from %.1f MB to %.1f MB (more than 10%%)\n", checkpoint.rssMb,
                 end.rssMb);
    failed = true;
  }
  if (!kJudgeMemory)
    std::printf("VmRSS not judged in a sanitizer build (its allocator keeps freed memory)\n");
  if (end.descriptors != start.descriptors) {
    std::fprintf(stderr, "soak_run: FAILED: %d descriptors open at the end, %d at the start\nstart:\n%send:\n%s",
                 end.descriptors, start.descriptors, start.open.c_str(), end.open.c_str());
    failed = true;
  }
  if (failed) return 1;
  std::printf("soak passed\n");
  return 0;
}
