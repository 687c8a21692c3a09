// The port reader thread: waits in poll() on the open device and moves its
// bytes into the receive queue as soon as they arrive.  While no device is
// usable, or the receive queue is at its bound, it waits on the wake pipe
// only, so an idle line costs no wake-ups and a full queue leaves the bytes
// in the device until a taker has made room (and writes the wake pipe).
#include <mutex>
#include <shared_mutex>

#include "port/port_driver.h"
#include "port/port_state.h"

namespace {

// How long to leave a device alone that reports a hang-up or an error with
// nothing to read (a serial line whose far side is gone keeps doing so).
constexpr int kHangUpBackoffMs = 100;

void ParkWhileSuspended() {
  {
    std::lock_guard<std::mutex> lock(gPort.readerMutex);
    gPort.readerParked = true;
  }
  gPort.readerChanged.notify_all();
  while (gPort.readerSuspended && !gPort.readerStop) LineWait(-1, gPort.wake.readFd, -1);
  std::lock_guard<std::mutex> lock(gPort.readerMutex);
  gPort.readerParked = false;
}

void ReaderLoop() {
  bool backOff = false;
  int emptyPolls = 0;
  while (!gPort.readerStop) {
    if (gPort.readerSuspended) {
      ParkWhileSuspended();
      continue;
    }
    int fd;
    {
      std::shared_lock<std::shared_mutex> device(gPort.deviceMutex);
      fd = PortReadableFdLocked();
    }
    if (backOff) {
      backOff = false;
      LineWait(-1, gPort.wake.readFd, kHangUpBackoffMs);
      continue;
    }
    // A full queue: the device is left alone until a taker (the display
    // thread, a transfer, a flush) has made room and wakes us, so the
    // kernel's buffers and the line's flow control hold the sender.
    bool full = fd >= 0 && PortQueueFullForReader();
    LineWaitResult r = LineWait(full ? -1 : fd, gPort.wake.readFd, -1);
    if (full) continue;
    if (r.failed) {
      backOff = true;
      continue;
    }
    if (fd >= 0 && (r.readable || r.hangUp)) {
      // A readable device that gives nothing is normal once in a while (a
      // poll on another thread took the data); a hang-up, or the same thing
      // again and again, means the device needs leaving alone for a moment.
      int read = PortPollDevice();
      emptyPolls = read == 0 ? emptyPolls + 1 : 0;
      if (read == 0 && (r.hangUp || emptyPolls >= 3)) {
        backOff = true;
        emptyPolls = 0;
      }
    }
  }
}

}  // namespace

void PortReaderNotify() { WakePipeNotify(gPort.wake); }

void PortReaderStart() {
  if (gPort.reader.joinable()) return;
  if (gPort.wake.readFd < 0 && !WakePipeOpen(&gPort.wake)) return;
  gPort.readerStop = false;
  gPort.readerSuspended = false;
  gPort.reader = std::thread(ReaderLoop);
  PortResetCounters();
}

void PortReaderStop() {
  if (!gPort.reader.joinable()) return;
  gPort.readerStop = true;
  PortReaderNotify();
  gPort.reader.join();
}

void PortReaderSuspend() {
  if (!gPort.reader.joinable()) return;
  gPort.readerSuspended = true;
  PortReaderNotify();
  // Returns once the reader has stopped touching the device.
  std::unique_lock<std::mutex> lock(gPort.readerMutex);
  gPort.readerChanged.wait(lock, [] { return gPort.readerParked; });
}

void PortReaderResume() {
  gPort.readerSuspended = false;
  PortReaderNotify();
}
