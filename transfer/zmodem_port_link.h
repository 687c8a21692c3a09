// The Zmodem byte link over the port driver: the engines' link to the line
// and to the progress display when they run inside the terminal.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/zmodem_frames.h"

// The link over the port driver and the progress display.  Received bytes
// are taken from the receive queue a block at a time.
class PortLink : public ZByteLink {
 public:
  void Write(const uint8_t* data, int length) override;
  void Pause(int ms) override;
  bool InputWaiting() override;
  void FlushInput() override;
  void FlushOutput() override;
  void SendBreak() override;
  bool EscPressed() override;
  void ClosingExchange() override { closing_ = true; }
  void Status(const std::string& text) override;
  void Error(const std::string& text, int errorCount) override;

 protected:
  int ReadMore(int tenths) override;
  void PassOn(const std::string& bytes) override;

 private:
  // Takes what the receive queue holds into the buffer: the byte count.
  int Fill();
  uint8_t buffer_[4096];
  bool closing_ = false;
};
