// Telnet codec throughput against a raw copy on the same stream, as the
// virtual modem's thread moves a call's bytes: each 16 KiB read is copied
// into the read buffer and appended to the buffer for the line, through the
// codec (telnet) or as it is (raw).  Streams: random bytes in binary mode (IAC
// doubled on the wire), and text lines in non-binary mode (CR NUL, CR LF).
// The sending side (line bytes to the wire) is measured the same way.
//
//   telnet_bench [megabytes]    (100 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/telnet.h"

namespace {

using Clock = std::chrono::steady_clock;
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
    auto start = Clock::now();
    for (size_t at = 0; at < wire.size(); at += kRead) {
      size_t n = std::min(kRead, wire.size() - at);
      std::memcpy(buffer, wire.data() + at, n);
      step(buffer, n, &out);
      total += out.size();
      out.clear();  // the terminal took it
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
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

  std::printf("%zu MB streams, %zu-byte reads, best of %d\n", megabytes, kRead, kRounds);
  Compare("receive, random bytes, binary", randomWire, BinaryCodec(), true);
  Compare("receive, text lines, non-binary", textWire, TelnetCodec(), true);
  Compare("send, random bytes, binary", random, BinaryCodec(), false);
  Compare("send, text lines, non-binary", text, TelnetCodec(), false);
  return 0;
}
