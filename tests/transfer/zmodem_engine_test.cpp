// The Zmodem receiver over memory with a scripted sender: every byte the
// sender would send is prepared in advance, since the receiver's replies do
// not change it.  Checks what lands on disk and what the receiver answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/config.h"
#include "support/temp_dir.h"
#include "transfer/progress.h"
#include "transfer/memory_link.h"
#include "transfer/zmodem.h"

namespace {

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

// No line is open here: the carrier watch is told to look away.
class ZmodemEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    gConfig.Options.IgnoreCarrier = 1;
    gProgress.carrierNotice = false;
  }
  void TearDown() override { gConfig = saved_; }
  Config saved_;
};

// The hex headers the receiver sent, as (type, position) pairs.
std::vector<std::pair<int, uint32_t>> Replies(const std::string& wire) {
  MemoryLink link(wire);
  ZFramer reader(link);
  std::vector<std::pair<int, uint32_t>> replies;
  uint8_t header[4];
  for (int type; (type = reader.ReadHeader(header)) != kZTimeout;)
    if (type >= 0) replies.emplace_back(type, reader.receivedPosition);
  return replies;
}

TEST_F(ZmodemEngine, HostileNameIsWrittenInsideTheDownloadDirectory) {
  TempDir dir;
  std::string down = dir.File("a/b");
  ASSERT_EQ(system(("mkdir -p '" + down + "'").c_str()), 0);
  MemoryLink link(Script()
                      .File(std::string("../../etc/x\0" "5 0 600", 19))
                      .Header(ZDATA, 0)
                      .Data("hello", ZCRCE)
                      .Header(ZEOF, 5)
                      .Header(ZFIN, 0)
                      .Raw("OO")
                      .bytes());
  EXPECT_EQ(ZmodemReceiveOver(link, down, 38400, true, false, false, "%f.%1e%n", kResumeOff), 1);
  EXPECT_EQ(ReadFileBytes(down + "/x"), "hello");
  EXPECT_EQ(ReadFileBytes(dir.File("etc/x")), "");
  auto replies = Replies(link.output);
  std::vector<std::pair<int, uint32_t>> expected = {
      {ZRINIT, 0x27000000u}, {ZRPOS, 0}, {ZRINIT, 0x27000000u}, {ZFIN, 0}};
  EXPECT_EQ(replies, expected);
}

TEST_F(ZmodemEngine, WrongDataPositionIsAnsweredWithZrposUntilTheBudgetRunsOut) {
  TempDir dir;
  Script script;
  script.File(std::string("f\0" "3", 3));
  for (int i = 0; i < 21; ++i) script.Header(ZDATA, 100).Data("abc", ZCRCE);
  MemoryLink link(script.bytes());
  EXPECT_EQ(ZmodemReceiveOver(link, dir.path(), 38400, false, false, false, "", kResumeOff), 0);
  EXPECT_EQ(std::count(link.errors.begin(), link.errors.end(), "Bad position"), 21);
  auto replies = Replies(link.output);
  EXPECT_EQ(std::count(replies.begin(), replies.end(), std::make_pair(int(ZRPOS), 0u)), 21);
  EXPECT_EQ(link.statuses.back(), "Sending CAN");
  EXPECT_EQ(link.output.substr(link.output.size() - 16), std::string(8, '\x18') + std::string(8, '\b'));
}

TEST_F(ZmodemEngine, CompleteFileIsSkippedWithZskip) {
  TempDir dir;
  WriteFileBytes(dir.File("done.txt"), "12345");
  MemoryLink link(Script()
                      .File(std::string("done.txt\0" "5", 10))
                      .Header(ZFIN, 0)
                      .Raw("OO")
                      .bytes());
  EXPECT_EQ(ZmodemReceiveOver(link, dir.path(), 38400, false, false, false, "", kResumeOn), 1);
  EXPECT_EQ(ReadFileBytes(dir.File("done.txt")), "12345");
  auto replies = Replies(link.output);
  ASSERT_GE(replies.size(), 2u);
  EXPECT_EQ(replies[1].first, ZSKIP);
  EXPECT_NE(std::find(link.statuses.begin(), link.statuses.end(), "File is already complete"),
            link.statuses.end());
}

}  // namespace
