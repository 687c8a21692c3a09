// Scripted far sides for the Zmodem engine over memory: a sender's bytes
// prepared in advance (Script), a receiver whose replies wait for what the
// sender has written (StagedLink), and readers of what the engine wrote.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "transfer/memory_link.h"
#include "transfer/zmodem_frames.h"

namespace zscript {

// Builds a sender's side of the conversation.
class Script {
 public:
  Script() : framer_(link_) {}
  Script& Header(int type, uint32_t position, bool crc32 = false) {
    uint8_t header[4];
    ZStorePosition(header, position);
    framer_.crc32 = crc32;
    framer_.SendBinaryHeader(type, header);
    return *this;
  }
  Script& File(const std::string& info) {
    Header(ZFILE, 0, true);
    std::string block = info;
    block.resize(1024, '\0');
    framer_.SendData(reinterpret_cast<const uint8_t*>(block.data()), 1024, ZCRCW);
    return *this;
  }
  Script& Data(const std::string& bytes, uint8_t end) {
    framer_.crc32 = false;
    framer_.SendData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), end);
    return *this;
  }
  Script& Raw(const std::string& bytes) {
    link_.output += bytes;
    return *this;
  }
  std::string bytes() const { return link_.output; }

 private:
  MemoryLink link_;
  ZFramer framer_;
};

// The engine over memory: everything it reports goes to the link.
class ZmodemEngine : public ::testing::Test {};

// The hex headers the receiver sent, as (type, position) pairs.
inline std::vector<std::pair<int, uint32_t>> Replies(const std::string& wire) {
  MemoryLink link(wire);
  ZFramer reader(link);
  std::vector<std::pair<int, uint32_t>> replies;
  uint8_t header[4];
  for (int type; (type = reader.ReadHeader(header)) != kZTimeout;)
    if (type >= 0) replies.emplace_back(type, reader.receivedPosition);
  return replies;
}

// A receiver's replies for the sender, each held back until what the sender
// has written so far satisfies its condition.
class StagedLink : public MemoryLink {
 public:
  void Stage(std::function<bool(const std::string&)> when, std::string bytes) {
    stages_.push_back({std::move(when), std::move(bytes)});
  }
  int ReadMore(int tenths) override {
    Release();
    return MemoryLink::ReadMore(tenths);
  }
  bool MoreWaiting() override {
    Release();
    return MemoryLink::MoreWaiting();
  }
  // A flush drops what has arrived, as on a line.
  void FlushInput() override { next = input.size(); }

 private:
  void Release() {
    while (!stages_.empty() && stages_.front().first(output)) {
      input += stages_.front().second;
      stages_.erase(stages_.begin());
    }
  }
  std::vector<std::pair<std::function<bool(const std::string&)>, std::string>> stages_;
};

inline std::string HexHeader(int type, uint32_t position, uint8_t flags = 0) {
  MemoryLink out;
  ZFramer framer(out);
  uint8_t header[4];
  ZStorePosition(header, position);
  if (flags) header[3] = flags;
  framer.SendHexHeader(type, header);
  return out.output;
}

}  // namespace zscript
