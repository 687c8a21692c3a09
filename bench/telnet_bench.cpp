// Telnet codec throughput against a raw copy on the same stream, as the
// virtual modem's thread moves a call's bytes: each read of up to 16 KiB is
// appended to the buffer for the line through the codec (telnet) or as it
// is (raw).  First the whole receive path, reads from a TCP connection on
// the loopback fed by a writer thread (wall time); then the step alone, the
// reads copied from memory (processor time).  Streams: random bytes in
// binary mode (IAC doubled on the wire), and text lines in non-binary mode
// (CR NUL, CR LF).  The sending side (line bytes to the wire) is measured
// in memory the same way.
//
//   telnet_bench [megabytes]    (100 by default)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <time.h>

#include "platform/telnet.h"

namespace {

// Processor time of this thread: the machine may be shared, and time spent
// waiting for the processor is no part of the codec's cost.
double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
constexpr size_t kRead = 16384;
constexpr int kRounds = 5;

TelnetCodec BinaryCodec() {
  TelnetCodec codec;
  uint8_t agree[] = {telnet::kIac, telnet::kDo, telnet::kBinary, telnet::kIac, telnet::kWill, telnet::kBinary};
  std::string data, replies;
  codec.FromNetwork(agree, sizeof agree, &data, &replies);
  return codec;
}

// Best of kRounds: megabytes of `wire` per second through `step`, which
// takes one read's bytes and appends what it makes to `out`.
template <typename Step>
double Rate(const std::string& wire, Step step, size_t* produced) {
  double best = 0;
  std::string out;
  out.reserve(4 * kRead);
  static uint8_t buffer[kRead];
  for (int round = 0; round < kRounds; ++round) {
    size_t total = 0;
    double start = ThreadSeconds();
    for (size_t at = 0; at < wire.size(); at += kRead) {
      size_t n = std::min(kRead, wire.size() - at);
      std::memcpy(buffer, wire.data() + at, n);
      step(buffer, n, &out);
      total += out.size();
      out.clear();  // the terminal took it
    }
    double seconds = ThreadSeconds() - start;
    best = std::max(best, static_cast<double>(wire.size()) / 1e6 / seconds);
    *produced = total;
  }
  return best;
}

void Compare(const char* what, const std::string& wire, TelnetCodec codec, bool receiving) {
  size_t rawBytes = 0, telnetBytes = 0;
  double raw = Rate(
      wire, [](uint8_t* data, size_t n, std::string* out) { out->append(reinterpret_cast<char*>(data), n); },
      &rawBytes);
  std::string replies;
  double coded = receiving ? Rate(
                                 wire,
                                 [&](uint8_t* data, size_t n, std::string* out) {
                                   codec.FromNetwork(data, n, out, &replies);
                                 },
                                 &telnetBytes)
                           : Rate(
                                 wire, [&](uint8_t* data, size_t n, std::string* out) { codec.ToNetwork(data, n, out); },
                                 &telnetBytes);
  std::printf("%-34s raw %8.0f MB/s   telnet %8.0f MB/s   ratio %.2f   (%zu -> %zu bytes)\n", what, raw, coded,
              coded / raw, rawBytes, telnetBytes);
}

// A connected pair of TCP sockets on the loopback; false when none.
bool TcpPair(int* reader, int* writer) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  *writer = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(*writer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  *reader = accept(listener, nullptr, nullptr);
  close(listener);
  return *reader >= 0;
}

// Megabytes of `wire` per second received over the loopback through `step`.
template <typename Step>
double SocketRate(const std::string& wire, Step step) {
  int reader = -1, writer = -1;
  if (!TcpPair(&reader, &writer)) return 0;
  std::thread feed([&] {
    for (size_t at = 0; at < wire.size();) {
      ssize_t n = write(writer, wire.data() + at, std::min<size_t>(65536, wire.size() - at));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(writer);
  });
  static uint8_t buffer[kRead];
  std::string out;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    ssize_t n = read(reader, buffer, sizeof buffer);
    if (n <= 0) break;
    step(buffer, static_cast<size_t>(n), &out);
    out.clear();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  feed.join();
  close(reader);
  return static_cast<double>(wire.size()) / 1e6 / seconds;
}

void CompareOverSocket(const char* what, const std::string& wire, bool binary) {
  double raw = 0, coded = 0;
  for (int round = 0; round < kRounds; ++round) {  // alternated, best of each
    raw = std::max(raw, SocketRate(wire, [](uint8_t* data, size_t n, std::string* out) {
      out->append(reinterpret_cast<char*>(data), n);
    }));
    TelnetCodec codec = binary ? BinaryCodec() : TelnetCodec();
    std::string replies;
    coded = std::max(coded, SocketRate(wire, [&](uint8_t* data, size_t n, std::string* out) {
      codec.FromNetwork(data, n, out, &replies);
    }));
  }
  std::printf("%-34s raw %8.0f MB/s   telnet %8.0f MB/s   ratio %.2f\n", what, raw, coded, coded / raw);
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 100;
  size_t size = megabytes * 1000000;
  std::mt19937 gen(42);

  std::string random(size, '\0');
  for (char& c : random) c = static_cast<char>(gen() & 0xFF);
  std::string randomWire;
  BinaryCodec().ToNetwork(reinterpret_cast<const uint8_t*>(random.data()), random.size(), &randomWire);

  std::string text;
  text.reserve(size + 100);
  while (text.size() < size) {
    for (int i = static_cast<int>(gen() % 79); i > 0; --i) text.push_back(static_cast<char>(' ' + gen() % 95));
    text += gen() % 4 ? "\r\n" : "\r";
  }
  text.resize(size);
  std::string textWire;
  TelnetCodec().ToNetwork(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &textWire);

  std::printf("%zu MB streams, %zu-byte reads\n", megabytes, kRead);
  std::printf("Receive path over TCP on the loopback, best of %d (wall time):\n", kRounds);
  CompareOverSocket("receive, random bytes, binary", randomWire, true);
  CompareOverSocket("receive, text lines, non-binary", textWire, false);
  std::printf("The step alone, reads from memory, best of %d (thread processor time):\n", kRounds);
  Compare("receive, random bytes, binary", randomWire, BinaryCodec(), true);
  Compare("receive, text lines, non-binary", textWire, TelnetCodec(), true);
  Compare("send, random bytes, binary", random, BinaryCodec(), false);
  Compare("send, text lines, non-binary", text, TelnetCodec(), false);
  return 0;
}
