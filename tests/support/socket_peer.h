// The remote side of a socket line in tests: listens on a Unix socket path,
// accepts krterm's connection, and reads and writes bytes with time limits.
#pragma once

#include <functional>
#include <string>

class SocketPeer {
 public:
  explicit SocketPeer(const std::string& path);
  ~SocketPeer();
  // Waits up to timeoutMs for the next client (the previous one is closed);
  // true when connected.
  bool Accept(int timeoutMs = 5000);
  void Send(const std::string& bytes);
  // Reads what arrives within timeoutMs (stops early once `want` bytes came).
  std::string Receive(size_t want, int timeoutMs = 2000);
  // Reads until the byte `end` arrives (or timeoutMs passes) and returns what
  // came before it.
  std::string ReceiveUntil(char end, int timeoutMs = 2000);
  // Reads everything that arrives until nothing more comes for quietMs.
  std::string Drain(int quietMs = 200);
  void CloseClient();
  const std::string& path() const { return path_; }
  bool listening() const { return listenFd_ >= 0; }
  int client() const { return clientFd_; }

 private:
  std::string path_;
  int listenFd_ = -1;
  int clientFd_ = -1;
};

// Polls `condition` every few milliseconds for up to timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
