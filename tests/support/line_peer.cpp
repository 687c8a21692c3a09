// Far-end helpers for line tests.
#include "support/line_peer.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/line_io.h"
#include "platform/socket_line.h"

// The whole collected text is searched again on each pass, so a needle split across two reads is
// still found. The unsigned deadline difference becomes negative once the deadline has passed,
// even across a ClockMs wrap.
std::string ReadUntil(int fd, const std::string& needle, int timeoutMs) {
  std::string text;
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  while (text.find(needle) == std::string::npos) {
    int left = static_cast<int>(deadline - ClockMs());
    if (left <= 0) break;
    LineWaitResult r = LineWait(fd, -1, left);
    // A wake that is neither readable nor a hang-up only loops back to check the deadline again.
    if (!r.readable && !r.hangUp) continue;
    uint8_t buffer[512];
    int n = LineRead(fd, buffer, sizeof buffer);
    if (n < 0) break;
    text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
  }
  return text;
}

std::string ReadCount(int fd, size_t count, int timeoutMs) {
  std::string text;
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  while (text.size() < count) {
    int left = static_cast<int>(deadline - ClockMs());
    if (left <= 0) break;
    LineWaitResult r = LineWait(fd, -1, left);
    if (!r.readable && !r.hangUp) continue;
    uint8_t buffer[512];
    // The read is capped at the bytes still wanted, so nothing past count is consumed: with count
    // 600, after 512 bytes it asks for 88.
    int n = LineRead(fd, buffer, static_cast<int>(std::min(sizeof buffer, count - text.size())));
    if (n < 0) break;
    text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
  }
  return text;
}

bool WaitEndOfStream(int fd, int timeoutMs) {
  uint32_t deadline = ClockMs() + static_cast<uint32_t>(timeoutMs);
  for (;;) {
    int left = static_cast<int>(deadline - ClockMs());
    if (left <= 0) return false;
    LineWaitResult r = LineWait(fd, -1, left);
    if (!r.readable && !r.hangUp) continue;
    uint8_t buffer[512];
    // Data read here is thrown away. Only a negative LineRead counts as the end of the stream, and
    // the deadline passing returns false.
    if (LineRead(fd, buffer, sizeof buffer) < 0) return true;
  }
}

void WriteAll(int fd, const std::string& bytes) {
  LineWrite(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr);
}

