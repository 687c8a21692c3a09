// An in-memory byte link for the transfer engines, which is also their
// events: reads come from a prepared input (a time-out when it runs out),
// writes collect in `output`; pauses, breaks, the bytes given back to the
// terminal and every event are recorded.  The watchdog stops the transfer at
// a chosen poll, or the link stops it itself when it waits after the input
// has run out (as a port link does when the carrier goes while it waits);
// ESC is pressed at a chosen check, and the resume question gets a chosen
// answer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "transfer/byte_link.h"
#include "transfer/transfer_events.h"
#include "transfer/zmodem_frames.h"

// The events come first among the bases: they are whole when the link takes them.
class MemoryLink : public TransferEvents, public ByteLink {
 public:
  explicit MemoryLink(std::string in = "") : ByteLink(this), input(std::move(in)) {}

  // The line.
  int ReadMore(int tenths) override {
    if (next < input.size()) return static_cast<uint8_t>(input[next++]);
    if (tenths == 0 || stopWhenDry == TransferStop::None) return kZTimeout;
    Stop(stopWhenDry);
    return kLinkCancelled;
  }
  bool MoreWaiting() override { return next < input.size(); }
  void Write(const uint8_t* data, int length) override {
    output.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }
  void Pause(int ms) override { pauses.push_back(ms); }
  void FlushInput() override {}
  void FlushOutput() override {}
  void SendBreak() override { ++breaks; }
  void PassOn(const std::string& bytes) override { givenBack += bytes; }

  // The events.
  void Begin(TransferDirection direction) override {
    Note(direction == TransferDirection::Download ? "begin download" : "begin upload");
  }
  void FileStart(const std::string& name, long size) override {
    files.emplace_back(name, size);
    Note("file " + name + " " + std::to_string(size));
  }
  void Bytes(long count) override {
    bytes.push_back(count);
    Note("bytes " + std::to_string(count));
  }
  void Status(const std::string& text) override {
    statuses.push_back(text);
    Note("status " + text);
  }
  void Error(const std::string& text, int count) override {
    errors.push_back(text);
    Note("error " + text + " " + std::to_string(count));
  }
  void Log(const std::string& line) override {
    logs.push_back(line);
    Note("log " + line);
  }
  bool AskResume(const std::string& name) override {
    asked.push_back(name);
    Note("ask " + name);
    return resumeAnswer;
  }
  bool EscPressed() override { return ++escChecks == escAtCheck; }
  TransferStop Poll() override {
    if (++polls != stopAtPoll) return TransferStop::None;
    outputAtStop = output.size();
    Note("stop");
    return stopReason;
  }

  std::string input;
  size_t next = 0;
  std::string output;
  std::string givenBack;
  std::vector<int> pauses;
  int breaks = 0;

  std::vector<std::string> statuses, errors, logs, asked;
  std::vector<std::pair<std::string, long>> files;
  std::vector<long> bytes;
  // Every event in order, as text ("status Sending CAN").
  std::vector<std::string> trail;
  bool resumeAnswer = true;
  // The watchdog says stopReason at poll number stopAtPoll (from 1; 0 for
  // never); the output's length at that moment is kept.
  int polls = 0, stopAtPoll = 0;
  TransferStop stopReason = TransferStop::Escape;
  size_t outputAtStop = 0;
  // The link stops the transfer for this reason when the input has run out.
  TransferStop stopWhenDry = TransferStop::None;
  // ESC is the next key at ESC check number escAtCheck (from 1; 0 for never).
  int escChecks = 0, escAtCheck = 0;

 private:
  void Note(const std::string& what) { trail.push_back(what); }
};
