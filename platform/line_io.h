// Byte I/O on a line descriptor (serial device or socket) and the wake pipe
// that lets another thread interrupt a wait on it.  The descriptor is kept
// non-blocking; writes wait for room so they are synchronous to the caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Bytes waiting to be read (FIONREAD), or -1 when the query fails.
int LineBytesWaiting(int fd);
// Reads what is there, up to max bytes, without waiting.  Returns the count,
// 0 when nothing is waiting, -1 on end of stream or a device error.
int LineRead(int fd, uint8_t* buffer, int max);
// Writes all bytes, waiting for room as long as needed.  The wait gives up
// when abort becomes true (checked every 200 ms).  False on an error or abort.
bool LineWrite(int fd, const uint8_t* buffer, size_t length, const std::atomic<bool>* abort);
void LineClose(int fd);

// What LineWait found.
struct LineWaitResult {
  bool readable = false;  // data waiting (or end of stream to be read)
  bool hangUp = false;    // the far side is gone or the device reports an error
  bool woken = false;     // the wake pipe was signalled (and has been drained)
  bool failed = false;    // poll itself failed
};
// Waits until fd (skipped when < 0) is readable or hung up, the wake pipe is
// signalled, or timeoutMs passes (-1 without limit).  EINTR restarts the wait.
LineWaitResult LineWait(int fd, int wakeReadFd, int timeoutMs);

// A self-pipe: Notify makes a LineWait on its read end return.
struct WakePipe {
  int readFd = -1;
  int writeFd = -1;
};
bool WakePipeOpen(WakePipe* pipe);
void WakePipeNotify(const WakePipe& pipe);
void WakePipeClose(WakePipe* pipe);
