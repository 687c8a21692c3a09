// The transfer status socket's server and its records.
#include "port/status_pipe.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/line_io.h"
#include "platform/socket_line.h"
#include "port/status_records.h"

StatusPipeState gStatusPipe;

namespace {

// More than this waiting means the client stopped reading: new records are
// dropped whole until it catches up.
constexpr size_t kPendingLimit = 64 * 1024;

std::mutex gWriteMutex;  // the writer (transfer thread) and the server loop

// The serving thread and the one that stops it.  The socket belongs to the
// serving thread while serving is set; stopping asks it through the wake
// pipe and waits for it to clear serving.
struct Server {
  std::mutex mutex;
  std::condition_variable stopped;
  bool serving = false;
  bool stopAsked = false;
  std::atomic<bool> stopNow{false};  // read by the serving thread between passes
  WakePipe wake;
};

Server gServer;

void Flush() {
  while (!gStatusPipe.pending.empty()) {
    long n = SocketSendSome(gStatusPipe.clientFd, gStatusPipe.pending.data(), gStatusPipe.pending.size());
    if (n <= 0) return;
    gStatusPipe.pending.erase(0, static_cast<size_t>(n));
  }
}

void DropClient() {
  gStatusPipe.connected = false;
  LineClose(gStatusPipe.clientFd);
  gStatusPipe.clientFd = -1;
  gStatusPipe.pending.clear();
}

}  // namespace

std::string StatusPipePath() { return StatusSocketPath(); }

bool StatusPipeOpen(const std::string& path) {
  gStatusPipe.path.clear();
  gStatusPipe.identity.clear();
  gStatusPipe.listenFd = SocketListen(path.c_str(), 1);
  gStatusPipe.inUse = gStatusPipe.listenFd < 0 && errno == EADDRINUSE;
  if (gStatusPipe.listenFd < 0) return false;
  gStatusPipe.path = path;
  gStatusPipe.identity = SocketFileIdentity(path.c_str());
  return true;
}

namespace {

// One pass; a wait ends early when wakeFd (if >= 0) is signalled.
void ServeOnce(int waitMs, int wakeFd) {
  if (!gStatusPipe.connected) {
    if (gStatusPipe.listenFd < 0) {
      if (waitMs > 0) LineWait(-1, wakeFd, waitMs);
      return;
    }
    // The listening socket blocks: accept only what the wait found.
    if (!LineWait(gStatusPipe.listenFd, wakeFd, waitMs).readable) return;
    int fd = SocketAccept(gStatusPipe.listenFd);
    if (fd >= 0) {
      std::lock_guard<std::mutex> lock(gWriteMutex);
      gStatusPipe.clientFd = fd;
      gStatusPipe.pending.clear();
      gStatusPipe.connected = true;
    }
    return;
  }
  if (waitMs > 0) LineWait(gStatusPipe.clientFd, wakeFd, waitMs);
  std::lock_guard<std::mutex> lock(gWriteMutex);
  if (SocketPeerClosed(gStatusPipe.clientFd)) {
    DropClient();
  } else {
    Flush();
  }
}

}  // namespace

void StatusPipeServeOnce(int waitMs) { ServeOnce(waitMs, -1); }

void StatusPipeServeUntilStopped() {
  {
    std::lock_guard<std::mutex> lock(gServer.mutex);
    if (gServer.stopAsked) {
      // Stopped before it began: the socket is already closed.
      gServer.stopAsked = false;
      return;
    }
    if (gStatusPipe.listenFd < 0 && !gStatusPipe.inUse) StatusPipeOpen(StatusPipePath());
    WakePipeOpen(&gServer.wake);
    gServer.stopNow = false;
    gServer.serving = true;
  }
  while (!gServer.stopNow.load()) ServeOnce(1000, gServer.wake.readFd);
  StatusPipeClose();
  {
    std::lock_guard<std::mutex> lock(gServer.mutex);
    WakePipeClose(&gServer.wake);
    gServer.serving = false;
  }
  gServer.stopped.notify_all();
}

void StatusPipeServe() {
  StatusPipeServeUntilStopped();
  // The thread that stopped the server ends the process.
  for (;;) pause();
}

void StatusPipeStop() {
  std::unique_lock<std::mutex> lock(gServer.mutex);
  if (!gServer.serving) {
    gServer.stopAsked = true;
    StatusPipeClose();
    return;
  }
  gServer.stopNow = true;
  WakePipeNotify(gServer.wake);
  gServer.stopped.wait(lock, [] { return !gServer.serving; });
}

void StatusPipeClose() {
  std::lock_guard<std::mutex> lock(gWriteMutex);
  if (gStatusPipe.connected) DropClient();
  LineClose(gStatusPipe.listenFd);
  gStatusPipe.listenFd = -1;
  if (!gStatusPipe.path.empty() && SocketFileIdentity(gStatusPipe.path.c_str()) == gStatusPipe.identity)
    unlink(gStatusPipe.path.c_str());
  gStatusPipe.path.clear();
}

void StatusPipeWrite(char tag, const void* payload, int length) {
  if (!gStatusPipe.connected) return;
  std::lock_guard<std::mutex> lock(gWriteMutex);
  if (!gStatusPipe.connected) return;
  Flush();
  if (gStatusPipe.pending.size() > kPendingLimit) return;
  gStatusPipe.pending.push_back(tag);
  if (length > 0) gStatusPipe.pending.append(static_cast<const char*>(payload), static_cast<size_t>(length));
  Flush();
}

void StatusPipeText(char tag, const std::string& text) {
  char field[kStatusTextField] = {};
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), kStatusTextField - 1));
  StatusPipeWrite(tag, field, sizeof field);
}

void StatusPipeNumber(char tag, int32_t value) {
  uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                   static_cast<uint8_t>(value >> 24)};
  StatusPipeWrite(tag, le, 4);
}

void StatusPipeTime(int32_t minutes, int32_t tenths) {
  uint8_t le[8];
  for (int i = 0; i < 4; ++i) {
    le[i] = static_cast<uint8_t>(minutes >> (8 * i));
    le[4 + i] = static_cast<uint8_t>(tenths >> (8 * i));
  }
  StatusPipeWrite(kStatusTime, le, 8);
}

void StatusPipeReset() { StatusPipeWrite(kStatusReset, nullptr, 0); }
