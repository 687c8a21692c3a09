// An in-memory byte link for the Zmodem frame layer and engine: reads come
// from a prepared input (a time-out when it runs out), writes collect in
// `output`, and pauses, breaks, statuses, errors and the bytes given back to the
// terminal are recorded.
#pragma once

#include <string>
#include <vector>

#include "transfer/zmodem_frames.h"

class MemoryLink : public ZByteLink {
 public:
  explicit MemoryLink(std::string in = "") : input(std::move(in)) {}
  int ReadMore(int) override {
    if (next >= input.size()) return kZTimeout;
    return static_cast<uint8_t>(input[next++]);
  }
  void Write(const uint8_t* data, int length) override {
    output.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }
  void Pause(int ms) override { pauses.push_back(ms); }
  bool InputWaiting() override { return next < input.size(); }
  void FlushInput() override {}
  void FlushOutput() override {}
  void SendBreak() override { ++breaks; }
  void Status(const std::string& text) override { statuses.push_back(text); }
  void Error(const std::string& text, int) override { errors.push_back(text); }
  void PassOn(const std::string& bytes) override { givenBack += bytes; }

  std::string input;
  size_t next = 0;
  std::string output;
  std::string givenBack;
  std::vector<int> pauses;
  int breaks = 0;
  std::vector<std::string> statuses, errors;
};
