// The receive queue: the port reader (or a poll on another thread) moves
// what the device holds into a bounded ring, the terminal or a transfer takes
// bytes out in order.  A full ring stops the reader until the takers have
// made room, so the sender is held by the kernel's buffers and the line's
// flow control instead of by our memory.  Also the byte counters and the
// transfer rates computed from them.
#include <algorithm>
#include <bit>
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

// The bound of the receive queue.  1 MiB is about 10 ms of the fastest line
// we carry (a pseudo-terminal or socket at ~100 MB/s): longer than a time
// slice, so the reader and the display thread each find a full block or
// room for a whole read without waiting on the other, and the display runs
// at most ~20 ms behind the line.  At serial speeds it is minutes of data,
// so a transfer that stalls a moment never holds the sender back, while a
// Zmodem flush after an error has little to throw away.  Beyond it, the
// kernel's socket or tty buffers and the line's flow control (RTS/CTS,
// XON/XOFF, the socket's window) hold the sender; nothing is dropped.
constexpr size_t kReceiveBound = 1u << 20;
// A reader stopped at the bound is woken once this much is free again, so
// one wake-up moves at least this much (a few reads of kReadPiece).
constexpr size_t kReceiveResumeRoom = 256u << 10;
// The most one read of the device takes.
constexpr size_t kReadPiece = 64u << 10;
// The read buffer; only the poll holding PortLock uses it.
uint8_t gReadBuffer[kReadPiece];

// With XON/XOFF on, received XOFF and XON hold and release our output and
// are taken out of the data; returns the bytes kept.
size_t StripFlowControl(uint8_t* block, size_t count) {
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = block[i];
    if (byte == kXoff)
      gPort.xoffReceived = true;
    else if (byte == kXon)
      gPort.xoffReceived = false;
    else
      block[kept++] = byte;
  }
  return kept;
}

// Room for the device's bytes below the bound; the queue mutex is held.
size_t RoomLocked() { return gPort.rxQueued < kReceiveBound ? kReceiveBound - gPort.rxQueued : 0; }

// Wakes a reader that stopped at the bound once there is room enough again;
// the queue mutex is held.
void WakeReaderForRoomLocked() {
  if (gPort.ring.readerWaitsForRoom && RoomLocked() >= kReceiveResumeRoom) {
    gPort.ring.readerWaitsForRoom = false;
    PortReaderNotify();
  }
}

// Takes up to max bytes from the head of the queue; the queue mutex is held.
int TakeLocked(uint8_t* buffer, int max) {
  size_t copied = gPort.ring.Take(buffer, static_cast<size_t>(max), gPort.rxQueued);
  gPort.rxQueued -= static_cast<uint32_t>(copied);
  WakeReaderForRoomLocked();
  return static_cast<int>(copied);
}

}  // namespace

void ReceiveRing::Resize(size_t capacity, size_t queued) {
  std::vector<uint8_t> resized(capacity);
  if (queued > 0) {
    size_t first = std::min(queued, buffer_.size() - head_);
    std::memcpy(resized.data(), buffer_.data() + head_, first);
    std::memcpy(resized.data() + first, buffer_.data(), queued - first);
  }
  buffer_.swap(resized);
  head_ = 0;
}

void ReceiveRing::Append(const uint8_t* data, size_t count, size_t queued) {
  if (count == 0) return;
  if (buffer_.empty() || queued + count > buffer_.size())
    Resize(std::max(kReceiveBound, std::bit_ceil(queued + count)), queued);
  size_t capacity = buffer_.size();
  size_t tail = (head_ + queued) % capacity;
  size_t first = std::min(count, capacity - tail);
  std::memcpy(buffer_.data() + tail, data, first);
  std::memcpy(buffer_.data(), data + first, count - first);
}

size_t ReceiveRing::Take(uint8_t* out, size_t max, size_t queued) {
  size_t n = std::min(max, queued);
  if (n == 0) return 0;
  size_t capacity = buffer_.size();
  size_t first = std::min(n, capacity - head_);
  std::memcpy(out, buffer_.data() + head_, first);
  std::memcpy(out + first, buffer_.data(), n - first);
  head_ = (head_ + n) % capacity;
  if (n == queued) {
    head_ = 0;
    // Bytes handed back grew the ring: it goes back to its own size.
    if (capacity > kReceiveBound) std::vector<uint8_t>(kReceiveBound).swap(buffer_);
  }
  return n;
}

void ReceiveRing::PutBack(const uint8_t* data, size_t count, size_t queued) {
  if (count == 0) return;
  if (buffer_.empty() || queued + count > buffer_.size())
    Resize(std::max(kReceiveBound, std::bit_ceil(queued + count)), queued);
  size_t capacity = buffer_.size();
  size_t start = (head_ + capacity - count) % capacity;
  size_t first = std::min(count, capacity - start);
  std::memcpy(buffer_.data() + start, data, first);
  std::memcpy(buffer_.data(), data + first, count - first);
  head_ = start;
}

void ReceiveRing::clear() {
  head_ = 0;
  if (buffer_.size() > kReceiveBound) std::vector<uint8_t>(kReceiveBound).swap(buffer_);
  if (readerWaitsForRoom) {
    readerWaitsForRoom = false;
    PortReaderNotify();
  }
}

int32_t PortQueueBound() { return static_cast<int32_t>(kReceiveBound); }

bool PortQueueFullForReader() {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  if (RoomLocked() > 0) return false;
  gPort.ring.readerWaitsForRoom = true;
  return true;
}

int PortPollDevice() {
  if (!gPort.pollLock.TryTake(5)) return -1;  // another poll is running
  struct GiveBack {
    ~GiveBack() { gPort.pollLock.Post(); }
  } giveBack;
  std::shared_lock<std::shared_mutex> device(gPort.deviceMutex);
  int fd = gPort.fd;
  if (fd < 0) return 0;

  size_t room;
  {
    std::lock_guard<std::mutex> lock(gPort.queueMutex);
    room = std::min(RoomLocked(), kReadPiece);
  }
  // A full queue leaves the bytes in the device (and the sender held).
  if (room == 0) return 0;
  int read;
  if (gPort.pipeMode) {
    if (!gPort.pipeConnected) return 0;
    // One read tells it all on a socket: bytes, nothing yet (0), or the end
    // of the line (-1), without a separate look at the socket's state.
    read = LineRead(fd, gReadBuffer, static_cast<int>(room));
    if (read < 0) gPort.pipeConnected = false;
    if (read <= 0) return 0;
  } else {
    // The device is non-blocking: a read with nothing waiting costs no more
    // than asking first how much is waiting.
    if (gPort.modem)
      read = gPort.modem->Read(fd, gReadBuffer, static_cast<int>(room));
    else
      read = LineRead(fd, gReadBuffer, static_cast<int>(room));
    if (read <= 0) return 0;
  }
  size_t kept = static_cast<size_t>(read);
  if (!gPort.pipeMode && gPort.xonXoffOn) kept = StripFlowControl(gReadBuffer, kept);

  {
    std::lock_guard<std::mutex> lock(gPort.queueMutex);
    gPort.rxTotal += static_cast<uint32_t>(read);
    if (kept > 0) {
      gPort.ring.Append(gReadBuffer, kept, gPort.rxQueued);
      gPort.rxQueued += static_cast<uint32_t>(kept);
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
    gPort.ring.PutBack(data, static_cast<size_t>(length), gPort.rxQueued);
    gPort.rxQueued += static_cast<uint32_t>(length);
  }
  gPort.queueChanged.notify_all();
}

namespace {

// PortWaitData while direct reads are on: the waiting thread polls the
// device itself, in short slices so that PortWakeReaders and the end of
// direct reads are noticed soon.
bool WaitOnDevice(int timeoutMs) {
  constexpr int kSliceMs = 20;
  const uint32_t end = ClockMs() + static_cast<uint32_t>(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(gPort.queueMutex);
      if (gPort.rxQueued > 0 || gPort.wakeReaders) {
        gPort.wakeReaders = false;
        return gPort.rxQueued > 0;
      }
    }
    int left = timeoutMs < 0 ? kSliceMs : static_cast<int>(static_cast<int32_t>(end - ClockMs()));
    if (left <= 0) return false;
    if (gPort.directReads == 0) return PortWaitData(timeoutMs < 0 ? -1 : left);
    int slice = std::min(left, kSliceMs);
    int fd;
    {
      std::shared_lock<std::shared_mutex> device(gPort.deviceMutex);
      fd = PortReadableFdLocked();
    }
    LineWaitResult r = LineWait(fd, -1, slice);
    int read = fd >= 0 && (r.readable || r.hangUp) ? PortPollDevice() : 0;
    // A device that hangs up with nothing to read would wake us at once
    // again and again: the slice is spent resting instead.
    if (read <= 0 && (fd < 0 || r.hangUp || r.failed)) SleepMs(slice);
  }
}

}  // namespace

bool PortWaitData(int timeoutMs) {
  if (gPort.directReads > 0) return WaitOnDevice(timeoutMs);
  std::unique_lock<std::mutex> lock(gPort.queueMutex);
  auto ready = [] { return gPort.rxQueued > 0 || gPort.wakeReaders; };
  if (timeoutMs < 0)
    gPort.queueChanged.wait(lock, ready);
  else
    gPort.queueChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  gPort.wakeReaders = false;
  return gPort.rxQueued > 0;
}

void PortDirectReadsBegin() {
  if (gPort.directReads++ == 0) PortReaderSuspend();
}

void PortDirectReadsEnd() {
  if (--gPort.directReads == 0) PortReaderResume();
}

void PortDiscardQueued() {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  gPort.ring.clear();
  gPort.rxQueued = 0;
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
