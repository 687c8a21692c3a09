// Zmodem throughput and processor cost against the stock sz/rz programs: one
// random file (64 MiB unless told) goes three ways over each of two channels,
// a Unix stream socket and a pseudo-terminal pair:
//   download  sz on the far end of the line -> ZmodemReceive through the port
//             driver (Port 9 on the socket; COM1 on the pty's slave, as a
//             serial line, with sz on the master)
//   upload    ZmodemSendFile through the port driver -> rz on the far end
//   baseline  sz -> rz over a socketpair, or over a pty pair both ways round
//             (sz on the slave and rz on the master, and sz on the master
//             and rz on the slave), no krterm code involved
//   batch     200 files of 4 KiB, one ZmodemSendFile call each -> rz over the
//             socket (the cost of the pauses between frames, not of the data)
// (On the pty pair krterm is on the slave side, as on a serial line; sz on
// the master side often loses its closing "OO" to its own flush on the way
// out, and the receiver's closing wait of 2 s is then spent in full.)
// And a third channel as a user meets a remote host: an ssh call through the
// virtual modem (COM2 "modem", ATDT ssh:...), whose client is a stand-in
// (KRTERM_SSH) that runs sz or rz on the pseudo-terminal the modem holds the
// master side of: krterm on the master, the peer on the slave.
// and each received copy is compared with the source.  CPU time counts both
// ends: this process (all its threads) plus the peer program, or both peer
// programs for the baseline.  On the pty pair each path is held against the
// baseline with its sender on the same side: a terminal's two sides do not
// cost the same (reading the slave goes through the line discipline).
//
// Usage: zmodem_bench [MiB] [--runs N] [--only download|upload|baseline|batch]
//                     [--channel socket|pty|ssh]
// Figures are the median of the runs; --only runs one path and --channel one
// channel (for profiling).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "platform/display.h"
#include "platform/host.h"
#include "port/port_driver.h"
#include "support/peer_program.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer_bench_support.h"
#include "transfer/port_link.h"
#include "transfer/progress.h"
#include "transfer/progress_events.h"
#include "transfer/zmodem.h"

namespace {

using namespace bench;

// The line speed handed to the engine: above 300 so data subpackets are
// 1024 bytes; the socket itself runs as fast as it can.
constexpr int32_t kSpeed = 115200;
constexpr const char* kSz = "/usr/bin/sz";
constexpr const char* kRz = "/usr/bin/rz";
constexpr const char* kFileName = "data.bin";
constexpr int kBatchFiles = 200;
constexpr size_t kBatchFileBytes = 4096;


struct Figures {
  double wall = 0;    // seconds from starting the peer to both ends finished
  double ownCpu = 0;  // this process, all threads (0 for the baseline)
  double peerCpu = 0; // the peer program(s)
  double cpu() const { return ownCpu + peerCpu; }
};

enum class Channel { Socket, Pty, Ssh };

const char* ChannelName(Channel c) { return c == Channel::Socket ? "socket" : c == Channel::Pty ? "pty" : "ssh"; }

// A pseudo-terminal pair in raw mode: the master for the far end, the
// slave's path for the port driver (or the slave opened for the baseline's
// second program).
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("cannot open a pseudo-terminal");
    const char* name = ptsname(master_);
    if (!name) Fail("no pseudo-terminal slave name");
    slavePath_ = name;
    // Raw from the start: the slave's settings hold while nobody has it
    // open only if someone keeps it open, so the holder stays open too.
    holder_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (holder_ < 0) Fail("cannot open " + slavePath_);
    MakeRaw(holder_);
  }
  ~PtyPair() {
    if (holder_ >= 0) ::close(holder_);
    if (master_ >= 0) ::close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  static void MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) Fail("tcgetattr failed on the pseudo-terminal");
    cfmakeraw(&t);
    cfsetspeed(&t, B115200);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) Fail("tcsetattr failed on the pseudo-terminal");
  }

  int master() const { return master_; }
  int slave() const { return holder_; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int holder_ = -1;
  std::string slavePath_;
};

// The port open on the channel with the reader thread, for the lifetime of
// the object: Port 9 on a fresh connection to the listening peer, or COM1
// on a fresh pty's slave.  farEnd() is the descriptor for the peer program.
class Line {
 public:
  Line(Channel channel, SocketPeer& peer) : channel_(channel), peer_(peer) {
    if (channel == Channel::Socket) {
      gConfig.Line.Port = 9;
      PortOpen(9, kSpeed, 0, 8, 1);
      if (!peer.Accept()) {
        PortClose();
        Fail("the port driver did not connect to the socket");
      }
    } else {
      pty_ = std::make_unique<PtyPair>();
      setenv("KRTERM_COM1", pty_->slavePath().c_str(), 1);
      gConfig.Line.Port = 1;
      PortOpen(1, kSpeed, 0, 8, 1);
      if (PortCurrent() != 1) Fail("the port driver did not open " + pty_->slavePath());
    }
    PortReaderStart();
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() {
    PortReaderStop();
    PortClose();
    PortFlushInput();
    if (channel_ == Channel::Socket) peer_.CloseClient();
  }
  int farEnd() const { return channel_ == Channel::Socket ? peer_.client() : pty_->master(); }

 private:
  Channel channel_;
  SocketPeer& peer_;
  std::unique_ptr<PtyPair> pty_;
};

class Bench {
 public:
  explicit Bench(size_t bytes) : peer_(dir_.File("line.sock")) {
    if (!peer_.listening()) Fail("cannot listen on " + peer_.path());
    for (const char* sub : {"src", "down", "up", "base", "batch", "batchup"}) MakeDir(dir_.File(sub));
    source_ = dir_.File(std::string("src/") + kFileName);
    WriteRandomFile(source_, bytes);
    for (int i = 0; i < kBatchFiles; ++i) WriteRandomFile(BatchFile("batch", i), kBatchFileBytes);
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_.path().c_str());
  }

  Figures Download(Channel channel) {
    std::string target = Fresh("down");
    Figures f;
    {
      Line line(channel, peer_);
      auto t0 = Clock::now();
      double c0 = ProcessCpuSeconds();
      Peer sz("sz (download)", line.farEnd(), dir_.File("src"), {kSz, "-q", kFileName});
      ProgressEvents events;
      PortLink link(&events);
      if (ZmodemReceive(link, dir_.File("down"), kSpeed, true, false, false, "%f.%1e%n", kResumeOff) !=
          TransferResult::Complete)
        Fail("download: ZmodemReceive reported failure");
      f.peerCpu = sz.Reap();
      f.ownCpu = ProcessCpuSeconds() - c0;
      f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    Verify("download", target);
    return f;
  }

  Figures Upload(Channel channel) {
    std::string target = Fresh("up");
    Figures f;
    {
      Line line(channel, peer_);
      auto t0 = Clock::now();
      double c0 = ProcessCpuSeconds();
      Peer rz("rz (upload)", line.farEnd(), dir_.File("up"), {kRz, "-q"});
      ProgressEvents events;
      PortLink link(&events);
      if (ZmodemSendFile(link, source_, true, kSpeed, true, false) != TransferResult::Complete)
        Fail("upload: ZmodemSendFile reported failure");
      f.peerCpu = rz.Reap();
      f.ownCpu = ProcessCpuSeconds() - c0;
      f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    Verify("upload", target);
    return f;
  }

  Figures UploadBatch() {
    for (int i = 0; i < kBatchFiles; ++i) ::unlink(BatchFile("batchup", i).c_str());
    Figures f;
    {
      Line line(Channel::Socket, peer_);
      auto t0 = Clock::now();
      double c0 = ProcessCpuSeconds();
      Peer rz("rz (batch)", line.farEnd(), dir_.File("batchup"), {kRz, "-q"});
      ProgressEvents events;
      for (int i = 0; i < kBatchFiles; ++i) {
        PortLink link(&events);
        if (ZmodemSendFile(link, BatchFile("batch", i), i + 1 == kBatchFiles, kSpeed, true, false) !=
            TransferResult::Complete)
          Fail("batch: ZmodemSendFile reported failure");
      }
      f.peerCpu = rz.Reap();
      f.ownCpu = ProcessCpuSeconds() - c0;
      f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    for (int i = 0; i < kBatchFiles; ++i) {
      std::string verdict = CompareFiles(BatchFile("batch", i), BatchFile("batchup", i));
      if (!verdict.empty()) Fail("batch: " + verdict);
    }
    return f;
  }

  // The ssh call: the modem dials, the stand-in client runs `command` in
  // `cwd` on the modem's pseudo-terminal, the engine runs, and the call ends
  // with the peer (NO CARRIER); the peer's CPU is that of the reaped child.
  template <typename Engine>
  Figures OverSsh(const char* what, const std::string& cwd, const std::string& command, Engine engine) {
    Figures f;
    std::string script = dir_.File("client");
    std::FILE* out = std::fopen(script.c_str(), "w");
    if (!out) Fail("cannot write " + script);
    std::fprintf(out, "#!/bin/sh\ncd '%s' && exec %s\n", cwd.c_str(), command.c_str());
    std::fclose(out);
    ::chmod(script.c_str(), 0700);
    setenv("KRTERM_SSH", script.c_str(), 1);
    setenv("KRTERM_COM2", "modem", 1);
    gConfig.Line.Port = 2;
    PortOpen(2, kSpeed, 0, 8, 1);
    if (PortCurrent() != 2) Fail("the virtual modem did not open");
    PortReaderStart();
    Say("ATE0\r");
    if (!Await("OK\r\n")) Fail(std::string(what) + ": no OK from the modem");
    rusage children0{};
    getrusage(RUSAGE_CHILDREN, &children0);
    auto t0 = Clock::now();
    double c0 = ProcessCpuSeconds();
    Say("ATDT ssh:bench@localhost\r");
    if (!Await("CONNECT")) Fail(std::string(what) + ": the call did not connect");
    ProgressEvents events;
    {
      PortLink link(&events);
      if (engine(link) != TransferResult::Complete) Fail(std::string(what) + ": the engine reported failure");
    }
    bool ended = Await("NO CARRIER");
    f.ownCpu = ProcessCpuSeconds() - c0;
    f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    rusage children1{};
    getrusage(RUSAGE_CHILDREN, &children1);
    f.peerCpu = Seconds(children1.ru_utime) + Seconds(children1.ru_stime) - Seconds(children0.ru_utime) -
                Seconds(children0.ru_stime);
    PortReaderStop();
    PortClose();
    PortFlushInput();
    unsetenv("KRTERM_COM2");
    if (!ended) Fail(std::string(what) + ": the call did not end with the peer");
    return f;
  }

  Figures DownloadSsh() {
    std::string target = Fresh("down");
    Figures f = OverSsh("ssh download", dir_.File("src"), std::string(kSz) + " -q " + kFileName,
                        [&](PortLink& link) {
                          return ZmodemReceive(link, dir_.File("down"), kSpeed, true, false, false, "%f.%1e%n",
                                               kResumeOff);
                        });
    Verify("ssh download", target);
    return f;
  }

  Figures UploadSsh() {
    std::string target = Fresh("up");
    Figures f = OverSsh("ssh upload", dir_.File("up"), std::string(kRz) + " -q", [&](PortLink& link) {
      return ZmodemSendFile(link, source_, true, kSpeed, true, false);
    });
    Verify("ssh upload", target);
    return f;
  }

  // sz -> rz; on the pty pair sz is on the slave unless `senderOnMaster`.
  Figures Baseline(Channel channel, bool senderOnMaster = false) {
    std::string target = Fresh("base");
    Figures f;
    int sv[2];
    std::unique_ptr<PtyPair> pty;
    if (channel == Channel::Socket) {
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) Fail("socketpair failed");
    } else {
      pty = std::make_unique<PtyPair>();
      sv[0] = senderOnMaster ? pty->master() : pty->slave();
      sv[1] = senderOnMaster ? pty->slave() : pty->master();
    }
    auto t0 = Clock::now();
    Peer sz("sz (baseline)", sv[0], dir_.File("src"), {kSz, "-q", kFileName});
    Peer rz("rz (baseline)", sv[1], dir_.File("base"), {kRz, "-q"});
    if (channel == Channel::Socket) {
      close(sv[0]);
      close(sv[1]);
    }
    f.peerCpu = sz.Reap();
    f.peerCpu += rz.Reap();
    f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Verify("baseline", target);
    return f;
  }

 private:
  // The received copy's path in `sub`, with any copy from an earlier run
  // removed so neither receiver skips or renames it.
  std::string Fresh(const char* sub) {
    std::string path = dir_.File(std::string(sub) + "/" + kFileName);
    ::unlink(path.c_str());
    return path;
  }

  std::string BatchFile(const char* sub, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%03d.bin", i);
    return dir_.File(sub) + name;
  }

  static void Say(const std::string& text) {
    PortWriteBlock(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  }
  // Reads the line up to `needle` (20 s at most); false if it never came.
  static bool Await(const std::string& needle) {
    std::string seen;
    auto end = Clock::now() + std::chrono::seconds(20);
    while (seen.find(needle) == std::string::npos) {
      if (Clock::now() > end) return false;
      if (!PortWaitData(100)) continue;
      uint8_t byte;
      if (PortReadBlock(&byte, 1) == 1) seen.push_back(static_cast<char>(byte));
    }
    return true;
  }

  void Verify(const char* mode, const std::string& target) {
    std::string verdict = CompareFiles(source_, target);
    if (!verdict.empty()) Fail(std::string(mode) + ": " + verdict);
  }

  TempDir dir_;
  SocketPeer peer_;
  std::string source_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Summary {
  double wall, ownCpu, peerCpu, cpu;
};

Summary Summarise(const std::vector<Figures>& runs) {
  std::vector<double> wall, own, peer, cpu;
  for (const Figures& f : runs) {
    wall.push_back(f.wall);
    own.push_back(f.ownCpu);
    peer.push_back(f.peerCpu);
    cpu.push_back(f.cpu());
  }
  return {Median(wall), Median(own), Median(peer), Median(cpu)};
}

}  // namespace

namespace {

// Runs the transfers and prints the table.
void Measure(size_t mebibytes, int runs, const std::string& only, const std::string& channelOnly) {
  if (access(kSz, X_OK) != 0 || access(kRz, X_OK) != 0) Fail("needs sz and rz at /usr/bin");
  Bench bench(mebibytes << 20);
  constexpr Channel kChannels[] = {Channel::Socket, Channel::Pty, Channel::Ssh};
  struct PerChannel {
    std::vector<Figures> down, up, base, baseFromMaster;
  } per[3];
  std::vector<Figures> batch;
  auto wanted = [&only](const char* path) { return only.empty() || only == path; };
  for (int r = 0; r < runs; ++r) {
    for (int c = 0; c < 3; ++c) {
      Channel channel = kChannels[c];
      if (!channelOnly.empty() && channelOnly != ChannelName(channel)) continue;
      if (channel == Channel::Ssh) {
        // Its baselines are the pty pair's: sz and rz on the two sides of one.
        if (wanted("download")) per[c].down.push_back(bench.DownloadSsh());
        if (wanted("upload")) per[c].up.push_back(bench.UploadSsh());
        continue;
      }
      if (wanted("download")) per[c].down.push_back(bench.Download(channel));
      if (wanted("upload")) per[c].up.push_back(bench.Upload(channel));
      if (wanted("baseline")) per[c].base.push_back(bench.Baseline(channel));
      if (wanted("baseline") && channel == Channel::Pty) per[c].baseFromMaster.push_back(bench.Baseline(channel, true));
    }
    if (wanted("batch") && (channelOnly.empty() || channelOnly == "socket")) batch.push_back(bench.UploadBatch());
  }

  const double mib = static_cast<double>(mebibytes);
  std::printf(
      "Zmodem, %zu MiB random file, %d run%s, median of each figure; MiB = 2^20 bytes;\n"
      "CPU counts both ends (krterm's process + peer, or sz + rz for the baseline)\n",
      mebibytes, runs, runs == 1 ? "" : "s");
  std::printf("%-34s %8s %8s %12s %10s %10s\n", "path", "wall s", "MiB/s", "CPU ms/MiB", "krterm s", "peer s");
  for (int c = 0; c < 3; ++c) {
    const PerChannel& p = per[c];
    struct Row {
      const char* name;
      const std::vector<Figures>* runs;
    };
    static const char* const kNames[3][4] = {
        {"download  sz -> krterm (Port 9)", "upload    krterm (Port 9) -> rz", "baseline  sz -> rz (socketpair)", ""},
        {"download  sz -> krterm (pty COM1)", "upload    krterm (pty COM1) -> rz", "baseline  sz slave -> rz master",
         "baseline  sz master -> rz slave"},
        {"download  sz -> krterm (ssh call)", "upload    krterm (ssh call) -> rz", "", ""}};
    const Row rows[] = {{kNames[c][0], &p.down},
                        {kNames[c][1], &p.up},
                        {kNames[c][2], &p.base},
                        {kNames[c][3], &p.baseFromMaster}};
    for (const Row& row : rows) {
      if (row.runs->empty()) continue;
      Summary s = Summarise(*row.runs);
      std::printf("%-34s %8.3f %8.1f %12.3f %10.3f %10.3f\n", row.name, s.wall, mib / s.wall, 1000 * s.cpu / mib,
                  s.ownCpu, s.peerCpu);
    }
  }
  if (!batch.empty()) {
    Summary s = Summarise(batch);
    std::printf("%-34s %8.3f %8.1f %12.3f %10.3f %10.3f   (%.1f ms per file)\n", "batch     200 x 4 KiB -> rz",
                s.wall, kBatchFiles * kBatchFileBytes / 1048576.0 / s.wall,
                1000 * s.cpu / (kBatchFiles * kBatchFileBytes / 1048576.0), s.ownCpu, s.peerCpu,
                1000 * s.wall / kBatchFiles);
  }
  for (int c = 0; c < 3; ++c) {
    const PerChannel& p = per[c];
    // The ssh call is held against the pty pair's baselines.  On the pair,
    // the sender's side picks the baseline: the pty COM1 download's sz and
    // the ssh upload's krterm send from the master.
    const PerChannel& base = kChannels[c] == Channel::Ssh ? per[1] : p;
    for (const std::vector<Figures>* ours : {&p.down, &p.up}) {
      if (ours->empty()) continue;
      bool senderOnMaster = (kChannels[c] == Channel::Pty && ours == &p.down) ||
                            (kChannels[c] == Channel::Ssh && ours == &p.up);
      const std::vector<Figures>& baseRuns = senderOnMaster ? base.baseFromMaster : base.base;
      if (baseRuns.empty()) continue;
      Summary b = Summarise(baseRuns);
      Summary s = Summarise(*ours);
      std::printf("%-8s %-6s vs baseline%s: throughput %.2fx, CPU per MiB %.2fx\n",
                  ours == &p.down ? "download" : "upload", ChannelName(kChannels[c]),
                  kChannels[c] == Channel::Socket ? "" : senderOnMaster ? " (sender on master)" : " (sender on slave) ",
                  b.wall / s.wall, s.cpu / b.cpu);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: %s [MiB] [--runs N] [--only download|upload|baseline|batch] [--channel socket|pty|ssh]\n";
  size_t mebibytes = 64;
  int runs = 1;
  std::string only, channel;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--channel") == 0 && i + 1 < argc) {
      channel = argv[++i];
    } else if (argv[i][0] != '-') {
      mebibytes = static_cast<size_t>(std::atol(argv[i]));
    } else {
      std::fprintf(stderr, usage, argv[0]);
      return 2;
    }
  }
  if (mebibytes == 0 || runs < 1 || !(only.empty() || only == "download" || only == "upload" || only == "baseline" || only == "batch") ||
      !(channel.empty() || channel == "socket" || channel == "pty" || channel == "ssh")) {
    std::fprintf(stderr, usage, argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);

  // The engines report to the progress window as in a real transfer, with
  // the ESC and carrier watch running; a socket line whose peer has ended
  // must not count as a lost carrier.
  ConfigSetCreationDefaults(0, 25);
  gConfig.Options.IgnoreCarrier = 1;
  HostStart(HostKind::Headless);
  DisplaySetRows(25);
  ProgressOpen();
  int status = 0;
  try {
    Measure(mebibytes, runs, only, channel);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zmodem_bench: %s\n", e.what());
    status = 1;
  }
  HostStop();
  return status;
}
