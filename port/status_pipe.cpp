// The transfer status socket's server and its records.
#include "port/status_pipe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/line_io.h"
#include "platform/socket_line.h"

StatusPipeState gStatusPipe;

namespace {

// More than this waiting means the client stopped reading: new records are
// dropped whole until it catches up.
constexpr size_t kPendingLimit = 64 * 1024;

std::mutex gWriteMutex;  // the writer (transfer thread) and the server loop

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

std::string StatusPipePath() {
  if (const char* p = std::getenv("KRXFER_SOCKET"); p && *p) return p;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return std::string(d) + "/krxfer.sock";
  return "/tmp/krxfer-" + std::to_string(getuid()) + ".sock";
}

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

void StatusPipeServeOnce(int waitMs) {
  if (!gStatusPipe.connected) {
    if (gStatusPipe.listenFd < 0) {
      if (waitMs > 0) usleep(static_cast<useconds_t>(waitMs) * 1000);
      return;
    }
    LineWait(gStatusPipe.listenFd, -1, waitMs);
    int fd = SocketAccept(gStatusPipe.listenFd);
    if (fd >= 0) {
      std::lock_guard<std::mutex> lock(gWriteMutex);
      gStatusPipe.clientFd = fd;
      gStatusPipe.pending.clear();
      gStatusPipe.connected = true;
    }
    return;
  }
  if (waitMs > 0) LineWait(gStatusPipe.clientFd, -1, waitMs);
  std::lock_guard<std::mutex> lock(gWriteMutex);
  if (SocketPeerClosed(gStatusPipe.clientFd)) {
    DropClient();
  } else {
    Flush();
  }
}

void StatusPipeServe() {
  if (gStatusPipe.listenFd < 0 && !gStatusPipe.inUse) StatusPipeOpen(StatusPipePath());
  for (;;) StatusPipeServeOnce(1000);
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
  char field[81] = {};
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 80));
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
  StatusPipeWrite('T', le, 8);
}

void StatusPipeReset() { StatusPipeWrite('R', nullptr, 0); }
