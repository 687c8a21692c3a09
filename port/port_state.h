// The port driver's state, one instance (gPort), shared by the port sources:
// the open device, the flags of the line, the receive queue with its
// counters, the reader thread and the replaceable sleep/clock/echo hooks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/line_io.h"
#include "platform/serial_line.h"
#include "platform/virtual_modem.h"

// PortLock: an event created posted; a poll takes it by resetting it and
// gives it back by posting it.  Waiting and resetting happen under one mutex
// so two polls can never both take it.
class PortLockEvent {
 public:
  bool TryTake(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return isPosted_; })) return false;
    isPosted_ = false;
    return true;
  }
  void Post() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      isPosted_ = true;
    }
    posted_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  bool isPosted_ = true;
};

// The receive queue's storage: a ring of bytes allocated once, at the first
// byte received, and reused for good, so memory after a burst is what it was
// before.  Its byte count is PortState::rxQueued; everything here happens
// under PortState::queueMutex.  It grows only when bytes handed back
// (PortUnread) do not fit, and goes back to its own size once emptied.
class ReceiveRing {
 public:
  // Appends count bytes at the tail; the caller made sure they fit (Room).
  void Append(const uint8_t* data, size_t count, size_t queued);
  // Takes up to max bytes from the head.
  size_t Take(uint8_t* out, size_t max, size_t queued);
  // Puts bytes back in front of the head, growing the ring when needed.
  void PutBack(const uint8_t* data, size_t count, size_t queued);
  // Empties the ring (rxQueued is set to 0 beside it) and wakes a reader
  // that waits for room.
  void clear();
  size_t capacity() const { return buffer_.size(); }
  // A reader found the queue full and waits on the wake pipe for room.
  bool readerWaitsForRoom = false;

 private:
  void Resize(size_t capacity, size_t queued);
  std::vector<uint8_t> buffer_;
  size_t head_ = 0;
};

struct PortState {
  // The device.  fd changes only under the exclusive deviceMutex; every use
  // of it holds the mutex shared, so nothing uses a descriptor being closed.
  std::shared_mutex deviceMutex;
  std::atomic<int> fd{-1};
  std::atomic<int> openPort{0};      // 1..8 serial, 9 socket line, 0 none
  char deviceName[81] = {};
  std::atomic<bool> pipeMode{false};
  std::atomic<bool> pipeConnected{false};
  // COMn is the virtual modem: fd is its end of the modem's socket pair, and
  // the serial requests go to the modem or nowhere.  modem changes only under
  // the exclusive deviceMutex, like fd.
  std::atomic<bool> modemMode{false};
  std::unique_ptr<VirtualModem> modem;
  // A socket line that speaks telnet ("telnet:" before the path) is one call
  // of a virtual modem of its own, which fd reads and writes; it takes no
  // modem requests.  Changes under the exclusive deviceMutex, like fd.
  std::unique_ptr<VirtualModem> pipeCall;
  // The socket line's character set ("utf8:" before the path): UTF-8.
  std::atomic<bool> pipeUtf8{false};
  std::atomic<bool> closing{false};  // makes a write waiting for room give up
  uint32_t deviceOpens = 0;          // devices opened so far (a reopen shows here)
  // The last open asked for a speed the device did not take: what was asked
  // and what the line runs at (-1 when unknown); 0 asked = nothing refused.
  int32_t refusedSpeed = 0, actualSpeed = 0;

  // Line flags.
  std::atomic<bool> xonXoffOn{false};
  std::atomic<bool> xoffReceived{false};
  std::atomic<bool> rtsCtsOn{false};
  bool noFifo = false;

  // The serial port's own settings, read when it was opened.
  SerialState saved;
  int savedPort = 0;

  // PortLock: a poll that cannot take it within 5 ms is skipped.
  PortLockEvent pollLock;

  // The receive queue and the counters ("the critical section").  The queue
  // is a fixed ring (receive_queue.cpp); rxQueued is the number of bytes in
  // it.  The reader stops reading the device while rxQueued is at the bound
  // and is woken through the wake pipe once the takers made room.
  std::mutex queueMutex;
  std::condition_variable queueChanged;
  ReceiveRing ring;
  uint32_t rxQueued = 0;
  uint32_t rxTotal = 0;
  uint32_t txTotal = 0;
  uint32_t rateStart = 0;
  bool wakeReaders = false;

  // The port reader thread.
  std::thread reader;
  WakePipe wake;
  std::atomic<bool> readerStop{false};
  std::atomic<bool> readerSuspended{false};
  std::mutex readerMutex;
  std::condition_variable readerChanged;
  bool readerParked = false;
  // Transfer links open that read the device on their own thread.
  std::atomic<int> directReads{0};

  // Hooks; null means the real thing.
  void (*echo)(uint8_t raw, uint8_t ch) = nullptr;
  void (*sleep)(int ms) = nullptr;
  uint32_t (*clock)() = nullptr;
};

extern PortState gPort;

// Sleep and clock through the hooks.
void PortSleep(int ms);
uint32_t PortClock();
// Tells the reader thread that the device changed (opened, closed, hung up).
void PortReaderNotify();
// One poll; returns the bytes read from the device, 0 when none, -1 when
// another poll held PortLock.
int PortPollDevice();
// For the reader thread: true when the receive queue is at its bound; the
// reader then leaves the device alone and waits on the wake pipe, which the
// next taker that leaves kReceiveResumeRoom free (or a flush) writes to.
bool PortQueueFullForReader();
// Empties the receive queue (a flush).
void PortDiscardQueued();
// The descriptor to wait on for reading, with deviceMutex held (shared): -1
// when no device is open or a socket line's far side has gone; a virtual
// modem's call the modem lends while it is online.
inline int PortReadableFdLocked() {
  int fd = gPort.fd;
  if (fd >= 0 && gPort.modem) return gPort.modem->ReadableFd(fd);
  return fd >= 0 && !(gPort.pipeMode && !gPort.pipeConnected) ? fd : -1;
}
// Writes bytes to the open device and counts them; nothing without a device.
void PortWriteBytes(const uint8_t* data, int length);
