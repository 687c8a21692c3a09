// The byte link over the port driver: the engines' line when they run
// inside the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/byte_link.h"

// Received bytes are taken from the receive queue a block at a time;
// streamed writes are gathered into writes of 16 KiB.  While
// it waits for bytes the link asks the watchdog every half second; told to
// stop, it stops the transfer (ByteLink::Stop) and the read ends.
class PortLink : public ByteLink {
 public:
  explicit PortLink(TransferEvents* events);
  ~PortLink() override;
  void Write(const uint8_t* data, int length) override;
  void WriteStreamed(const uint8_t* data, int length) override;
  void Pause(int ms) override;
  void AwaitInput(int ms) override;
  void LetOutputLeave(int ms) override;
  void FlushInput() override;
  void FlushOutput() override;
  void SendBreak() override;
  void ClosingExchange() override { closing_ = true; }

 protected:
  int ReadMore(int tenths) override;
  bool MoreWaiting() override;
  void PassOn(const std::string& bytes) override;

 private:
  // Takes what the receive queue holds into the buffer: the byte count.
  int Fill();
  // Writes what streamed writes left waiting.
  void Drain();
  static constexpr int kBufferBytes = 32768;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kBufferBytes);
  // Streamed writes go out together once this many bytes wait (a size
  // that suits the line, see PortStreamBytes).
  size_t streamBytes_;
  std::vector<uint8_t> waiting_;
  bool closing_ = false;
};
