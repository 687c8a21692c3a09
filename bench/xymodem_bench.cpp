// Ymodem-1K throughput, processor cost and start-up against the stock sb/rb
// programs: one random file (64 MiB unless told) goes three ways over a Unix
// stream socket
//   download  sb -k on the far end of Port 9 -> XYReceive through the port driver
//   upload    XYSend through the port driver -> rb on the far end
//   baseline  sb -k -> rb over a socketpair, no krterm code involved
// and each received copy is compared with the source.  CPU time counts both
// ends: this process (all its threads) plus the peer program, or both peer
// programs for the baseline.  Start-up is measured apart, on a 1 MiB file
// sent the same three ways through a relay that notes the time of the
// line's first byte and of the first byte of the first data block (the
// block after the header block); the relay is left out of the throughput
// runs so that its copying does not count.
//
// Usage: xymodem_bench [MiB] [--runs N] [--only download|upload|baseline]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "transfer/xymodem.h"

namespace {

using namespace bench;

constexpr int32_t kSpeed = 115200;
constexpr const char* kSb = "/usr/bin/sb";
constexpr const char* kRb = "/usr/bin/rb";
constexpr const char* kFileName = "data.bin";


struct Figures {
  double wall = 0;     // seconds from starting the peer to both ends finished
  double ownCpu = 0;   // this process, all threads (0 for the baseline)
  double peerCpu = 0;  // the peer program(s)
  double startup = 0;  // seconds from the line's first byte to the first data block (start-up runs)
  double cpu() const { return ownCpu + peerCpu; }
};

// Copies bytes between two descriptors and notes when the first byte went
// either way and when the sender's stream passed its header block (133
// bytes after SOH, 1,029 after STX), which is where the first data block
// begins.  Ends when either side closes.
class TapRelay {
 public:
  // fromSender carries the sender's bytes, fromReceiver the receiver's.
  TapRelay(int fromSender, int fromReceiver) : sender_(fromSender), receiver_(fromReceiver) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TapRelay() {
    stop_ = true;
    thread_.join();
  }
  TapRelay(const TapRelay&) = delete;
  TapRelay& operator=(const TapRelay&) = delete;
  // Seconds from the first byte to the first data block; negative when none came.
  double Startup() const {
    if (!sawFirst_ || !sawData_) return -1;
    return std::chrono::duration<double>(dataBlock_ - first_).count();
  }

 private:
  void Note(bool fromSender, const char* data, ssize_t n) {
    if (!sawFirst_) {
      first_ = Clock::now();
      sawFirst_ = true;
    }
    if (!fromSender || sawData_) return;
    if (senderBytes_ == 0 && n > 0) headerLength_ = data[0] == 0x02 ? 1029 : 133;
    senderBytes_ += n;
    if (senderBytes_ > headerLength_) {
      dataBlock_ = Clock::now();
      sawData_ = true;
    }
  }
  void Run() {
    char buffer[65536];
    while (!stop_) {
      pollfd fds[2] = {{sender_, POLLIN, 0}, {receiver_, POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::shutdown(sender_, SHUT_RDWR);
          ::shutdown(receiver_, SHUT_RDWR);
          return;
        }
        Note(i == 0, buffer, n);
        int to = i == 0 ? receiver_ : sender_;
        for (ssize_t done = 0; done < n;) {
          ssize_t w = ::send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
          if (w <= 0) return;
          done += w;
        }
      }
    }
  }
  int sender_, receiver_;
  std::atomic<bool> stop_{false};
  Clock::time_point first_, dataBlock_;
  bool sawFirst_ = false, sawData_ = false;
  long senderBytes_ = 0, headerLength_ = 133;
  std::thread thread_;
};

// Port 9 on a fresh connection to the listening peer, with the reader
// thread, for the lifetime of the object.
class Line {
 public:
  explicit Line(SocketPeer& peer) : peer_(peer) {
    PortOpen(9, kSpeed, 0, 8, 1);
    if (!peer.Accept()) {
      PortClose();
      Fail("the port driver did not connect to the socket");
    }
    PortReaderStart();
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() {
    PortReaderStop();
    PortClose();
    PortFlushInput();
    peer_.CloseClient();
  }

 private:
  SocketPeer& peer_;
};

class Bench {
 public:
  Bench(size_t bytes) : peer_(dir_.File("line.sock")) {
    if (!peer_.listening()) Fail("cannot listen on " + peer_.path());
    for (const char* sub : {"src", "small", "down", "up", "base"}) MakeDir(dir_.File(sub));
    source_ = dir_.File(std::string("src/") + kFileName);
    small_ = dir_.File(std::string("small/") + kFileName);
    WriteRandomFile(source_, bytes);
    WriteRandomFile(small_, 1 << 20);
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_.path().c_str());
  }

  // With `tap` the run is a start-up run of the small file through the
  // relay.
  Figures Download(bool tap) {
    std::string target = Fresh("down");
    Figures f;
    {
      Line line(peer_);
      int far = peer_.client();
      int pair[2] = {-1, -1};
      std::unique_ptr<TapRelay> relay;
      if (tap) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair failed");
        far = pair[1];
        relay = std::make_unique<TapRelay>(pair[0], peer_.client());
      }
      auto t0 = Clock::now();
      double c0 = ProcessCpuSeconds();
      Peer sb("sb (download)", far, tap ? dir_.File("small") : dir_.File("src"), {kSb, "-q", "-k", kFileName});
      if (pair[1] >= 0) ::close(pair[1]);
      ProgressEvents events;
      PortLink link(&events);
      if (XYReceive(link, XYVariant::Ymodem, dir_.File("down")) != TransferResult::Complete)
        Fail("download: XYReceive reported failure");
      f.peerCpu = sb.Reap();
      f.ownCpu = ProcessCpuSeconds() - c0;
      f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
      if (relay) f.startup = relay->Startup();
      relay.reset();
      if (pair[0] >= 0) ::close(pair[0]);
    }
    Verify("download", tap ? small_ : source_, target);
    return f;
  }

  Figures Upload(bool tap) {
    std::string target = Fresh("up");
    Figures f;
    {
      Line line(peer_);
      int far = peer_.client();
      int pair[2] = {-1, -1};
      std::unique_ptr<TapRelay> relay;
      if (tap) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair failed");
        far = pair[1];
        relay = std::make_unique<TapRelay>(peer_.client(), pair[0]);
      }
      auto t0 = Clock::now();
      double c0 = ProcessCpuSeconds();
      Peer rb("rb (upload)", far, dir_.File("up"), {kRb, "-q"});
      if (pair[1] >= 0) ::close(pair[1]);
      ProgressEvents events;
      PortLink link(&events);
      if (XYSend(link, XYVariant::Ymodem, tap ? small_ : source_) != TransferResult::Complete)
        Fail("upload: XYSend reported failure");
      f.peerCpu = rb.Reap();
      f.ownCpu = ProcessCpuSeconds() - c0;
      f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
      if (relay) f.startup = relay->Startup();
      relay.reset();
      if (pair[0] >= 0) ::close(pair[0]);
    }
    Verify("upload", tap ? small_ : source_, target);
    return f;
  }

  Figures Baseline(bool tap) {
    std::string target = Fresh("base");
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) Fail("socketpair failed");
    int tapPair[2] = {-1, -1};
    std::unique_ptr<TapRelay> relay;
    int receiverFd = sv[1];
    if (tap) {
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, tapPair) != 0) Fail("socketpair failed");
      receiverFd = tapPair[1];
      relay = std::make_unique<TapRelay>(sv[1], tapPair[0]);
    }
    Figures f;
    auto t0 = Clock::now();
    Peer sb("sb (baseline)", sv[0], tap ? dir_.File("small") : dir_.File("src"), {kSb, "-q", "-k", kFileName});
    Peer rb("rb (baseline)", receiverFd, dir_.File("base"), {kRb, "-q"});
    close(sv[0]);
    if (tapPair[1] >= 0) close(tapPair[1]);
    f.peerCpu = sb.Reap();
    f.peerCpu += rb.Reap();
    f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (relay) f.startup = relay->Startup();
    relay.reset();
    close(sv[1]);
    if (tapPair[0] >= 0) close(tapPair[0]);
    Verify("baseline", tap ? small_ : source_, target);
    return f;
  }

 private:
  std::string Fresh(const char* sub) {
    std::string path = dir_.File(std::string(sub) + "/" + kFileName);
    ::unlink(path.c_str());
    return path;
  }

  void Verify(const char* mode, const std::string& source, const std::string& target) {
    std::string verdict = CompareFiles(source, target);
    if (!verdict.empty()) Fail(std::string(mode) + ": " + verdict);
  }

  TempDir dir_;
  SocketPeer peer_;
  std::string source_, small_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Summary {
  double wall, ownCpu, peerCpu, cpu;
};

void Measure(size_t mebibytes, int runs, const std::string& only) {
  if (access(kSb, X_OK) != 0 || access(kRb, X_OK) != 0) Fail("needs sb and rb at /usr/bin");
  Bench bench(mebibytes << 20);
  std::vector<Figures> down, up, base;
  std::vector<double> downStart, upStart, baseStart;
  auto wanted = [&only](const char* path) { return only.empty() || only == path; };
  for (int r = 0; r < runs; ++r) {
    if (wanted("download")) {
      down.push_back(bench.Download(false));
      downStart.push_back(bench.Download(true).startup);
    }
    if (wanted("upload")) {
      up.push_back(bench.Upload(false));
      upStart.push_back(bench.Upload(true).startup);
    }
    if (wanted("baseline")) {
      base.push_back(bench.Baseline(false));
      baseStart.push_back(bench.Baseline(true).startup);
    }
  }
  const double mib = static_cast<double>(mebibytes);
  std::printf(
      "Ymodem-1K, %zu MiB random file, %d run%s, median of each figure; MiB = 2^20 bytes;\n"
      "CPU counts both ends (krterm's process + peer, or sb + rb for the baseline);\n"
      "start-up: first byte on the line to the first data block, 1 MiB file through a relay\n",
      mebibytes, runs, runs == 1 ? "" : "s");
  std::printf("%-34s %8s %8s %12s %10s %10s %10s\n", "path", "wall s", "MiB/s", "CPU ms/MiB", "krterm s", "peer s",
              "start ms");
  struct Row {
    const char* name;
    const std::vector<Figures>* runs;
    const std::vector<double>* startup;
  };
  const Row rows[] = {{"download  sb -k -> krterm (Port 9)", &down, &downStart},
                      {"upload    krterm (Port 9) -> rb", &up, &upStart},
                      {"baseline  sb -k -> rb (socketpair)", &base, &baseStart}};
  for (const Row& row : rows) {
    if (row.runs->empty()) continue;
    std::vector<double> wall, own, peer, cpu;
    for (const Figures& f : *row.runs) {
      wall.push_back(f.wall);
      own.push_back(f.ownCpu);
      peer.push_back(f.peerCpu);
      cpu.push_back(f.cpu());
    }
    double w = Median(wall);
    std::printf("%-34s %8.3f %8.1f %12.3f %10.3f %10.3f %10.1f\n", row.name, w, mib / w, 1000 * Median(cpu) / mib,
                Median(own), Median(peer), 1000 * Median(*row.startup));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: %s [MiB] [--runs N] [--only download|upload|baseline]\n";
  size_t mebibytes = 64;
  int runs = 1;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (argv[i][0] != '-') {
      mebibytes = static_cast<size_t>(std::atol(argv[i]));
    } else {
      std::fprintf(stderr, usage, argv[0]);
      return 2;
    }
  }
  if (mebibytes == 0 || runs < 1 || !(only.empty() || only == "download" || only == "upload" || only == "baseline")) {
    std::fprintf(stderr, usage, argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  ConfigSetCreationDefaults(0, 25);
  gConfig.Options.IgnoreCarrier = 1;
  HostStart(HostKind::Headless);
  DisplaySetRows(25);
  ProgressOpen();
  int status = 0;
  try {
    Measure(mebibytes, runs, only);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xymodem_bench: %s\n", e.what());
    status = 1;
  }
  HostStop();
  return status;
}
