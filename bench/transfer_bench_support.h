// What the transfer benchmarks share: the failure that ends a measurement,
// temporary files of random bytes and their comparison, processor time,
// and the far-side peer program started on one end of the line.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/peer_program.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// A peer program still running this long after the engine returned is stuck.
constexpr int kReapLimitMs = 60000;

// Ends the measurement: caught in main, after the peers are killed, the
// line closed and the temporary directory removed on the way out.
struct BenchFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& what) { throw BenchFailure(what); }

inline void MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) Fail("cannot create " + path);
}

inline void WriteRandomFile(const std::string& path, size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot create " + path);
  std::mt19937_64 gen(20240607);
  std::vector<uint64_t> chunk(1 << 16);
  while (bytes > 0) {
    for (uint64_t& w : chunk) w = gen();
    size_t n = std::min(bytes, chunk.size() * sizeof(uint64_t));
    if (std::fwrite(chunk.data(), 1, n, f) != n) Fail("cannot write " + path);
    bytes -= n;
  }
  std::fclose(f);
}

// Empty when the two files hold the same bytes, else what differs.
inline std::string CompareFiles(const std::string& expected, const std::string& got) {
  std::FILE* a = std::fopen(expected.c_str(), "rb");
  std::FILE* b = std::fopen(got.c_str(), "rb");
  if (!a || !b) {
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    return got + " is missing";
  }
  std::vector<char> bufA(1 << 20), bufB(1 << 20);
  std::string verdict;
  long offset = 0;
  for (;;) {
    size_t na = std::fread(bufA.data(), 1, bufA.size(), a);
    size_t nb = std::fread(bufB.data(), 1, bufB.size(), b);
    size_t common = std::min(na, nb);
    auto diff = std::mismatch(bufA.begin(), bufA.begin() + static_cast<long>(common), bufB.begin());
    if (diff.first != bufA.begin() + static_cast<long>(common)) {
      verdict = got + " differs from the source at byte " + std::to_string(offset + (diff.first - bufA.begin()));
      break;
    }
    if (na != nb) {
      verdict = got + " has a different length from the source (differs from byte " +
                std::to_string(offset + static_cast<long>(common)) + ")";
      break;
    }
    if (na == 0) break;
    offset += static_cast<long>(na);
  }
  std::fclose(a);
  std::fclose(b);
  return verdict;
}

inline double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

// Runs a peer program in `cwd` with `fd` as its standard input and output.
inline pid_t Spawn(int fd, const std::string& cwd, const std::vector<std::string>& args) {
  pid_t pid = SpawnOnLine(fd, cwd, args);
  if (pid < 0) Fail("fork failed");
  return pid;
}

// A running peer program; killed if the benchmark gives up on it.
class Peer {
 public:
  Peer(const char* what, int fd, const std::string& cwd, const std::vector<std::string>& args)
      : what_(what), pid_(Spawn(fd, cwd, args)) {}
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // Waits for the program to end; its CPU seconds (user + system).  One that
  // does not end in time or ends with an error fails the benchmark.
  double Reap() {
    auto end = Clock::now() + std::chrono::milliseconds(kReapLimitMs);
    int status = 0;
    rusage usage{};
    for (;;) {
      pid_t r = wait4(pid_, &status, WNOHANG, &usage);
      if (r == pid_) break;
      if (r < 0) Fail(std::string("lost the ") + what_ + " process");
      if (Clock::now() > end) Fail(std::string(what_) + " did not finish");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Fail(std::string(what_) + " failed (wait status " + std::to_string(status) + ")");
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  }

 private:
  const char* what_;
  pid_t pid_;
};

}  // namespace bench
