// Test helpers for the far end of a line: a listening Unix socket in a
// temporary directory, and reads that wait (with a generous limit) for
// expected bytes.
#pragma once

#include <string>

// Reads from fd until the collected text contains needle, the stream ends,
// or timeoutMs passes; returns everything read.
std::string ReadUntil(int fd, const std::string& needle, int timeoutMs = 5000);
// Reads exactly count bytes unless the stream ends or timeoutMs passes.
std::string ReadCount(int fd, size_t count, int timeoutMs = 5000);
// True when fd reports end of stream within timeoutMs (data before it is discarded).
bool WaitEndOfStream(int fd, int timeoutMs = 5000);
void WriteAll(int fd, const std::string& bytes);

// A fresh temporary directory, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The server end of a socket line.
class SocketPeer {
 public:
  explicit SocketPeer(const std::string& path);
  ~SocketPeer();
  const std::string& path() const { return path_; }
  bool listening() const { return listener_ >= 0; }
  // Accepts the next client (waits up to timeoutMs); the previous one is closed.
  bool Accept(int timeoutMs = 5000);
  int client() const { return client_; }
  void CloseClient();

 private:
  std::string path_;
  int listener_ = -1;
  int client_ = -1;
};
