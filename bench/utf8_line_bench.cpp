// UTF-8 line decoding throughput against a plain copy of the same bytes:
// 100 MB each of ASCII text with escape sequences, of mostly-ASCII text with
// some box drawing, and of text that is almost all non-ASCII.  Each stream is decoded in receive-sized pieces
// (4 KB and 64 KB) into a reused output buffer, and in one call into one
// buffer; the copy does the same with memcpy.  Times are the thread's CPU
// time, best of five runs each, so that other work on a shared machine
// weighs less on the figures.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/utf8_line.h"

namespace {

// The calling thread's CPU time in seconds.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}
constexpr size_t kStreamBytes = 100u << 20;
constexpr int kRuns = 5;

// Lines of ASCII text, with an escape sequence now and then; with boxes, one
// line in eight framed by vertical lines and one in twenty-four a border.
std::string Text(bool boxes) {
  const char* words[] = {"the", "modem", "answered", "at", "9600", "bps;", "file", "transfer", "complete,",
                         "42", "blocks", "sent", "and", "acknowledged", "log:", "OK", "CONNECT", "ready"};
  std::string s;
  s.reserve(kStreamBytes + 256);
  unsigned seed = 1;
  for (int line = 0; s.size() < kStreamBytes; ++line) {
    if (boxes && line % 24 == 0) {
      s += "\xE2\x94\x8C";
      for (int i = 0; i < 38; ++i) s += "\xE2\x94\x80";
      s += "\xE2\x94\x90\r\n";
      continue;
    }
    bool framed = boxes && line % 8 == 0;
    if (framed) s += "\xE2\x94\x82 ";
    if (line % 5 == 0) s += "\x1b[1;32m";
    size_t start = s.size();
    while (s.size() - start < 72) {
      seed = seed * 1103515245u + 12345u;
      s += words[(seed >> 16) % std::size(words)];
      s += ' ';
    }
    if (line % 5 == 0) s += "\x1b[0m";
    if (framed) s += " \xE2\x94\x82";
    s += "\r\n";
  }
  s.resize(kStreamBytes);
  return s;
}

// Box drawing, blocks, accented Latin, Greek, CJK and emoji with few ASCII bytes.
std::string HeavyNonAscii() {
  const char* pieces[] = {"╔══════╗", "║▒▒▓▓██║", "Grüße, ", "αβγδ ", "ΣΩπ", "őčł", "中文字", "😀🚀", "“…”", "─┼─"};
  std::string s;
  s.reserve(kStreamBytes + 256);
  unsigned seed = 7;
  while (s.size() < kStreamBytes) {
    seed = seed * 1103515245u + 12345u;
    s += pieces[(seed >> 16) % std::size(pieces)];
  }
  s.resize(kStreamBytes);
  return s;
}

double Best(const std::vector<double>& seconds) {
  double best = seconds[0];
  for (double t : seconds) best = t < best ? t : best;
  return best;
}

struct Figures {
  double copy;
  double decode;
  size_t cells;
};

// Copies and decodes the stream in pieces of `piece` bytes (0: in one go).
Figures Measure(const std::string& stream, size_t piece) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(stream.data());
  size_t step = piece ? piece : stream.size();
  std::vector<char> copyBuffer(step);
  std::string out;
  out.reserve(step + 3);
  std::vector<double> copyTimes, decodeTimes;
  size_t cells = 0;
  unsigned sink = 0;
  for (int run = 0; run < kRuns; ++run) {
    double t0 = CpuSeconds();
    for (size_t at = 0; at < stream.size(); at += step) {
      size_t n = std::min(step, stream.size() - at);
      std::memcpy(copyBuffer.data(), in + at, n);
      sink += static_cast<unsigned char>(copyBuffer[n - 1]);
    }
    double t1 = CpuSeconds();
    Utf8LineDecoder decoder;
    cells = 0;
    for (size_t at = 0; at < stream.size(); at += step) {
      size_t n = std::min(step, stream.size() - at);
      out.clear();
      decoder.Decode(in + at, n, &out);
      cells += out.size();
      if (!out.empty()) sink += static_cast<unsigned char>(out.back());
    }
    decoder.Flush(&out);
    double t2 = CpuSeconds();
    copyTimes.push_back(t1 - t0);
    decodeTimes.push_back(t2 - t1);
  }
  if (sink == 0xFFFFFFFFu) std::puts("");  // keeps the work observable
  return {Best(copyTimes), Best(decodeTimes), cells};
}

void Report(const char* name, const std::string& stream) {
  size_t high = 0;
  for (unsigned char c : stream) high += c >= 0x80;
  std::printf("%s: %.1f MB, %.1f%% of the bytes non-ASCII\n", name, stream.size() / 1048576.0,
              100.0 * high / stream.size());
  for (size_t piece : {size_t{4096}, size_t{65536}, size_t{0}}) {
    Figures f = Measure(stream, piece);
    double mb = stream.size() / 1048576.0;
    char label[32];
    if (piece)
      std::snprintf(label, sizeof label, "%zu KB pieces", piece / 1024);
    else
      std::snprintf(label, sizeof label, "one call");
    std::printf("  %-14s memcpy %7.0f MB/s   decode %7.0f MB/s   ratio %.2f   (%zu cells)\n", label, mb / f.copy,
                mb / f.decode, f.copy / f.decode, f.cells);
  }
}

}  // namespace

// With an argument (ascii, boxes or heavy) only that stream is measured.
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "ascii") Report("ASCII text with escape sequences", Text(false));
  if (only.empty() || only == "boxes") Report("mostly ASCII with some box drawing", Text(true));
  if (only.empty() || only == "heavy") Report("heavy non-ASCII", HeavyNonAscii());
  return 0;
}
