// The receive queue: polls move what the device holds into it as one chunk
// per read, the terminal or a transfer takes bytes out in order.  Also the
// byte counters and the transfer rates computed from them.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "platform/clock.h"
#include "platform/socket_line.h"
#include "port/port_driver.h"
#include "port/port_state.h"

namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

// With XON/XOFF on, received XOFF and XON hold and release our output and
// are taken out of the data.
void StripFlowControl(std::vector<uint8_t>* block) {
  size_t kept = 0;
  for (uint8_t byte : *block) {
    if (byte == kXoff)
      gPort.xoffReceived = true;
    else if (byte == kXon)
      gPort.xoffReceived = false;
    else
      (*block)[kept++] = byte;
  }
  block->resize(kept);
}

// Takes up to max bytes from the head of the queue; the queue mutex is held.
int TakeLocked(uint8_t* buffer, int max) {
  int copied = 0;
  while (copied < max && !gPort.chunks.empty()) {
    std::vector<uint8_t>& head = gPort.chunks.front();
    size_t n = std::min(static_cast<size_t>(max - copied), head.size() - gPort.rxOffset);
    std::memcpy(buffer + copied, head.data() + gPort.rxOffset, n);
    copied += static_cast<int>(n);
    gPort.rxOffset += n;
    if (gPort.rxOffset == head.size()) {
      gPort.chunks.pop_front();
      gPort.rxOffset = 0;
    }
  }
  gPort.rxQueued -= static_cast<uint32_t>(copied);
  return copied;
}

}  // namespace

int PortPollDevice() {
  if (!gPort.pollLock.TryTake(5)) return -1;  // another poll is running
  struct GiveBack {
    ~GiveBack() { gPort.pollLock.Post(); }
  } giveBack;
  std::shared_lock<std::shared_mutex> device(gPort.deviceMutex);
  int fd = gPort.fd;
  if (fd < 0) return 0;

  std::vector<uint8_t> block;
  int read;
  if (gPort.pipeMode) {
    if (!gPort.pipeConnected) return 0;
    // One read tells it all on a socket: bytes, nothing yet (0), or the end
    // of the line (-1), without a separate look at the socket's state.
    uint8_t chunk[16384];
    read = LineRead(fd, chunk, sizeof chunk);
    if (read < 0) gPort.pipeConnected = false;
    if (read <= 0) return 0;
    block.assign(chunk, chunk + read);
  } else {
    int count = LineBytesWaiting(fd);
    if (count <= 0) return 0;
    block.resize(static_cast<size_t>(count));
    read = LineRead(fd, block.data(), count);
    if (read <= 0) return 0;
    block.resize(static_cast<size_t>(read));
  }
  if (!gPort.pipeMode && gPort.xonXoffOn) StripFlowControl(&block);

  {
    std::lock_guard<std::mutex> lock(gPort.queueMutex);
    gPort.rxTotal += static_cast<uint32_t>(read);
    if (!block.empty()) {
      gPort.rxQueued += static_cast<uint32_t>(block.size());
      gPort.chunks.push_back(std::move(block));
    }
  }
  gPort.queueChanged.notify_all();
  return read;
}

void PortPoll() { PortPollDevice(); }

int32_t PortAvailable() {
  if (PortQueued() == 0) PortPollDevice();
  return PortQueued();
}

int32_t PortQueued() {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  return static_cast<int32_t>(gPort.rxQueued);
}

uint8_t PortReadByte() {
  std::unique_lock<std::mutex> lock(gPort.queueMutex);
  // Waits 1 ms at a time: the reader thread or another caller does the polling.
  while (gPort.rxQueued == 0) gPort.queueChanged.wait_for(lock, std::chrono::milliseconds(1));
  uint8_t byte = 0;
  TakeLocked(&byte, 1);
  return byte;
}

int PortReadBlock(uint8_t* buffer, int max) {
  if (!buffer || max <= 0) return 0;
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  return TakeLocked(buffer, max);
}

void PortUnread(const uint8_t* data, int length) {
  if (!data || length <= 0) return;
  {
    std::lock_guard<std::mutex> lock(gPort.queueMutex);
    if (!gPort.chunks.empty() && gPort.rxOffset > 0) {
      std::vector<uint8_t>& head = gPort.chunks.front();
      head.erase(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(gPort.rxOffset));
      gPort.rxOffset = 0;
    }
    gPort.chunks.emplace_front(data, data + length);
    gPort.rxQueued += static_cast<uint32_t>(length);
  }
  gPort.queueChanged.notify_all();
}

bool PortWaitData(int timeoutMs) {
  std::unique_lock<std::mutex> lock(gPort.queueMutex);
  auto ready = [] { return gPort.rxQueued > 0 || gPort.wakeReaders; };
  if (timeoutMs < 0)
    gPort.queueChanged.wait(lock, ready);
  else
    gPort.queueChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  gPort.wakeReaders = false;
  return gPort.rxQueued > 0;
}

void PortWakeReaders() {
  {
    std::lock_guard<std::mutex> lock(gPort.queueMutex);
    gPort.wakeReaders = true;
  }
  gPort.queueChanged.notify_all();
}

void PortResetCounters() {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  gPort.rxTotal = 0;
  gPort.txTotal = 0;
  gPort.rateStart = PortClock();
}

// Bytes per second since the last reset, leaving out skip bytes; 0 during the
// first second.
static int32_t Rate(uint32_t total, int32_t skip) {
  uint32_t start;
  {
    std::lock_guard<std::mutex> lock(gPort.queueMutex);
    start = gPort.rateStart;
  }
  double seconds = static_cast<uint32_t>(PortClock() - start) / 1000.0;
  if (seconds < 1.0) return 0;
  return static_cast<int32_t>((static_cast<double>(total) - skip) / seconds);
}

int32_t PortRxRate(int32_t skip) { return Rate(PortRxTotal(), skip); }
int32_t PortTxRate(int32_t skip) { return Rate(PortTxTotal(), skip); }

uint32_t PortRxTotal() {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  return gPort.rxTotal;
}

uint32_t PortTxTotal() {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  return gPort.txTotal;
}

void PortSetClockFunction(uint32_t (*clock)()) { gPort.clock = clock; }

uint32_t PortClock() { return gPort.clock ? gPort.clock() : ClockMs(); }
