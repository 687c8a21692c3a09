// A recording line for the plain-text transfers: received bytes come from
// a prepared input, sent bytes and every pause are recorded, and the clock
// is only counted.  A key is waiting once a chosen number of bytes went
// out, or once the input has run dry, as chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/ascii_line.h"

class RecordingLine : public AsciiLine {
 public:
  explicit RecordingLine(std::string in = "") : input(std::move(in)) {}

  bool ByteWaiting() override { return next < input.size(); }
  uint8_t ReadByte() override { return static_cast<uint8_t>(input.at(next++)); }
  void Send(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
  void Pause(int ms) override { clockMs += ms; }
  void Idle(int ms) override {
    ++idles;
    clockMs += ms;
  }
  bool KeyWaiting() override {
    if (keyTaken) return false;
    if (keyAfterSent >= 0 && sent.size() >= static_cast<size_t>(keyAfterSent)) return true;
    return keyWhenDry && next >= input.size() && idles >= idlesBeforeKey;
  }
  void TakeKey() override { keyTaken = true; }

  std::string input;
  size_t next = 0;
  std::string sent;
  long clockMs = 0;
  int idles = 0;
  // The key: after this many bytes sent (-1: not then), or once the input
  // is read and the line was idle idlesBeforeKey times.
  long keyAfterSent = -1;
  bool keyWhenDry = false;
  int idlesBeforeKey = 0;
  bool keyTaken = false;
};
