// The X/Ymodem engine's Zmodem sender over memory, against a scripted
// receiver whose next header comes once the sender has ended a frame that
// waits for an answer (a ZCRCW subpacket, ZEOF, ZFIN).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transfer/memory_link.h"
#include "transfer/owned_file.h"
#include "transfer/xymodem_zsender.h"
#include "transfer/zmodem_frames.h"

namespace {

class ScriptedReceiver : public MemoryLink {
 public:
  explicit ScriptedReceiver(std::deque<std::string> answers) : answers_(std::move(answers)) {
    Release();
  }
  void Write(const uint8_t* data, int length) override {
    MemoryLink::Write(data, length);
    std::string w(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    bool waits = w.find("\x18k") != std::string::npos || w.compare(0, 4, "*\x18" "A\x0b") == 0 ||
                 w.compare(0, 6, "**\x18" "B08") == 0;
    if (waits) Release();
  }

 private:
  void Release() {
    if (answers_.empty()) return;
    input += answers_.front();
    answers_.pop_front();
  }
  std::deque<std::string> answers_;
};

std::string Hex(int type, uint32_t position) {
  uint8_t header[4];
  ZStorePosition(header, position);
  return ZHexHeaderText(type, header);
}

std::string Ready(uint8_t flags, int buffer) {
  uint8_t header[4] = {static_cast<uint8_t>(buffer & 0xFF), static_cast<uint8_t>(buffer >> 8), 0, flags};
  return ZHexHeaderText(ZRINIT, header);
}

// The frame ends of the data subpackets, in order.
std::string FrameEnds(const std::string& wire) {
  std::string ends;
  for (size_t i = 0; i + 1 < wire.size(); ++i)
    if (wire[i] == '\x18' && wire[i + 1] >= 'h' && wire[i + 1] <= 'k') ends.push_back(wire[i + 1]);
  return ends;
}

// A receiver with a 2,048-byte buffer that offers CRC-32: 1,024-byte
// subpackets with CRC-16, a ZCRCW on every second one.
TEST(XYZmodemSender, WindowsOverTheReceiversBuffer) {
  TempDir dir;
  std::string data(4096, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
  WriteFileBytes(dir.File("w.bin"), data);
  FilePtr file(std::fopen(dir.File("w.bin").c_str(), "rb"));
  ASSERT_TRUE(file);
  ScriptedReceiver link({Ready(CANFDX | CANOVIO | CANFC32, 2048), Hex(ZACK, 0), Hex(ZRPOS, 0), Hex(ZACK, 2048),
                         Hex(ZACK, 4096), Ready(CANFDX, 2048), Hex(ZFIN, 0)});
  ZFramer framer(link, ZUser::XYEngine);
  XYZmodemSender sender(framer);
  ASSERT_TRUE(sender.Start());
  const std::string info("w.bin\0" "4096 0 600\0", 17);
  EXPECT_EQ(sender.SendFile(reinterpret_cast<const uint8_t*>(info.data()), static_cast<int>(info.size()), file.get()),
            XYZmodemSender::kSent);
  sender.Finish();
  EXPECT_EQ(sender.blockLength(), 1024);
  // ZSINIT's and ZFILE's subpackets, then the data: G W, G W, and the empty
  // ZCRCE at the end of the file.
  EXPECT_EQ(FrameEnds(link.output), "kk" "ikik" "h");
  EXPECT_EQ(link.output.find("\x18" "C"), std::string::npos);  // no CRC-32 header
  EXPECT_EQ(link.output.substr(link.output.size() - 2), "OO");
  EXPECT_TRUE(link.errors.empty()) << ::testing::PrintToString(link.errors);
}

// Five requests for the same position halve the block once, further ones
// down to 256 and no lower; a request for the position of the block still
// in the buffer sends that block again without reading the file.
TEST(XYZmodemSender, RepeatedRequestsHalveTheBlock) {
  TempDir dir;
  std::string data(3000, 'd');
  WriteFileBytes(dir.File("r.bin"), data);
  FilePtr file(std::fopen(dir.File("r.bin").c_str(), "rb"));
  ASSERT_TRUE(file);
  std::deque<std::string> answers = {Ready(CANFDX, 0), Hex(ZACK, 0), Hex(ZRPOS, 0)};
  // Each ZRPOS 0 comes after a frame that waits; the block at the sync
  // position ends with ZCRCW, so one request per frame.
  for (int i = 0; i < 8; ++i) answers.push_back(Hex(ZRPOS, 0));
  ScriptedReceiver link(answers);
  ZFramer framer(link, ZUser::XYEngine);
  XYZmodemSender sender(framer);
  ASSERT_TRUE(sender.Start());
  const std::string info("r.bin\0" "3000 0 600\0", 17);
  // The script runs out after the requests: the sender then fails on the
  // time-out, having shrunk its block.
  EXPECT_EQ(sender.SendFile(reinterpret_cast<const uint8_t*>(info.data()), static_cast<int>(info.size()), file.get()),
            XYZmodemSender::kFailed);
  EXPECT_EQ(sender.blockLength(), 256);
  EXPECT_EQ(std::count(link.errors.begin(), link.errors.end(), "Resending packet"), 8);
}

}  // namespace
