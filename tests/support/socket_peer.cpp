/*
 * A Unix stream socket that listens at a path and serves one client at a time. The constructor
 * clears any old file and binds, and Accept waits for a connection, replacing any earlier client.
 * Send, Receive, ReceiveUntil and Drain then work on that client's descriptor, and all the reads
 * go through Receive, which polls with whatever time is left before its deadline. Destruction
 * closes both descriptors and removes the socket file.
 */
#include "support/socket_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

SocketPeer::SocketPeer(const std::string& path) : path_(path) {
  // The old socket file is removed first so a file left behind does not make bind fail.
  unlink(path.c_str());
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address is zeroed and the copy stops one byte short, so sun_path stays terminated and a
  // longer path is cut off.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // On failure listenFd_ becomes -1, so every later Accept returns false.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 4) != 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
}

SocketPeer::~SocketPeer() {
  CloseClient();
  if (listenFd_ >= 0) close(listenFd_);
  unlink(path_.c_str());
}

bool SocketPeer::Accept(int timeoutMs) {
  CloseClient();
  if (listenFd_ < 0) return false;
  pollfd p{listenFd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  clientFd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  return clientFd_ >= 0;
}

void SocketPeer::Send(const std::string& bytes) {
  size_t done = 0;
  while (clientFd_ >= 0 && done < bytes.size()) {
    ssize_t n = write(clientFd_, bytes.data() + done, bytes.size() - done);
    // An error or a zero-byte write stops sending silently, and whatever was already written stays
    // sent.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

std::string SocketPeer::Receive(size_t want, int timeoutMs) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (clientFd_ >= 0 && out.size() < want) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{clientFd_, POLLIN, 0};
    // A poll timeout, a poll error or a closed peer (read returns 0) ends the loop with what was
    // collected. One read of up to 4096 bytes can overshoot want.
    if (poll(&p, 1, left) <= 0) break;
    char buf[4096];
    ssize_t n = read(clientFd_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string SocketPeer::ReceiveUntil(char end, int timeoutMs) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Bytes after the marker that arrived in the same read are dropped along with it.
    if (size_t at = out.find(end); at != std::string::npos) return out.substr(0, at);
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return out;
    std::string more = Receive(1, left);
    if (more.empty()) return out;
    out += more;
  }
}

std::string SocketPeer::Drain(int quietMs) {
  std::string out;
  for (;;) {
    // Reading keeps going until a whole quietMs passes with nothing arriving.
    std::string more = Receive(1 << 20, quietMs);
    if (more.empty()) return out;
    out += more;
  }
}

void SocketPeer::CloseClient() {
  if (clientFd_ >= 0) close(clientFd_);
  clientFd_ = -1;
}

// The condition is checked once more after the deadline, so a condition met during the last sleep
// still counts.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}
