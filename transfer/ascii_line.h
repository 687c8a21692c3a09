// The line, the keyboard and the clock as the plain-text transfers use them:
// received bytes taken one at a time when they wait, bytes sent one at a
// time, pauses, and whether a key is waiting.  PortAsciiLine works over the
// port driver and the key queue; tests replace the whole line, or only its
// sleep, so pacing is counted instead of waited for.
#pragma once

#include <cstdint>

class AsciiLine {
 public:
  virtual ~AsciiLine() = default;
  // True when a received byte can be read at once.
  virtual bool ByteWaiting() = 0;
  // The next received byte; only after ByteWaiting said one waits.
  virtual uint8_t ReadByte() = 0;
  virtual void Send(uint8_t byte) = 0;
  // Waits ms milliseconds (the pacing).
  virtual void Pause(int ms) = 0;
  // Waits up to ms milliseconds, less when a received byte arrives.
  virtual void Idle(int ms) { Pause(ms); }
  // Whether a key waits in the keyboard queue (it stays there).
  virtual bool KeyWaiting() = 0;
  // Takes the waiting key.
  virtual void TakeKey() = 0;
};

// The port driver's receive queue and writes, the key queue, and a sleep
// that tests may replace.  A byte sent while the remote side holds
// transmission with XOFF waits until it lets go again (or a key is
// pressed, which stops the upload): a plain-text upload has no other way
// to learn that a byte was lost.
class PortAsciiLine : public AsciiLine {
 public:
  explicit PortAsciiLine(void (*sleep)(int ms) = nullptr);
  bool ByteWaiting() override;
  uint8_t ReadByte() override;
  void Send(uint8_t byte) override;
  void Pause(int ms) override;
  void Idle(int ms) override;
  bool KeyWaiting() override;
  void TakeKey() override;

 private:
  void (*sleep_)(int ms);
};
