// The X/Ymodem engine over memory.  The receiver meets a scripted sender
// whose next bytes come only once the receiver has answered (so that its
// purge of a spoiled block drops only that block); the sender meets a
// scripted receiver whose answers are all waiting from the start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <string>

#include "support/temp_dir.h"
#include "transfer/memory_link.h"
#include "transfer/xymodem.h"
#include "transfer/xymodem_block.h"

namespace {

const std::string kCancel = std::string(10, '\x18') + std::string(10, '\b');

// A memory link whose input grows by one prepared chunk at each write.
class AnsweredLink : public MemoryLink {
 public:
  explicit AnsweredLink(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
  void Write(const uint8_t* data, int length) override {
    MemoryLink::Write(data, length);
    if (chunks_.empty()) return;
    input += chunks_.front();
    chunks_.pop_front();
  }

 private:
  std::deque<std::string> chunks_;
};

std::string Block(uint32_t number, const std::string& data, bool crc = true) {
  uint8_t out[kXLongBlock + kXBlockOverhead];
  int n = XYEncodeBlock(number, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), crc,
                        out);
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

std::string Header(const std::string& name, long size) {
  uint8_t block[kXLongBlock];
  int length = XYBuildHeader(name, size, 0, 0600, block);
  return Block(0, std::string(reinterpret_cast<char*>(block), static_cast<size_t>(length)));
}

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return s;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A hostile name lands inside the directory, in lower case, beside the file
// of that name already there; a spoiled block is never written, a repeated
// one is acknowledged once more; the header's size drops the SUB fill.
TEST(XYReceiver, YmodemBatchWithASpoiledAndARepeatedBlock) {
  TempDir dir;
  WriteFileBytes(dir.File("readme.txt"), "kept");
  const std::string data = Pattern(300, 1);
  std::string third = data.substr(256) + std::string(84, '\x1A');
  std::string spoiled = Block(1, data.substr(0, 128));
  spoiled[10] = static_cast<char>(spoiled[10] ^ 1);
  AnsweredLink link({Header("../../etc/README.TXT", 300), "", spoiled, Block(1, data.substr(0, 128)),
                     Block(1, data.substr(0, 128)), Block(2, data.substr(128, 128)), Block(3, third), "\x04", "",
                     Header("", 0), ""});
  EXPECT_EQ(XYReceive(link, XYVariant::Ymodem, dir.path()), TransferResult::Complete);
  EXPECT_EQ(ReadFileBytes(dir.File("readme.txt")), "kept");
  EXPECT_EQ(ReadFileBytes(dir.File("readme.tx0")), data);
  struct stat st;
  EXPECT_NE(::stat((dir.path() + "/../etc/README.TXT").c_str(), &st), 0);
  // The spoiled first block is answered with 'C' again: no block has come
  // through yet.
  EXPECT_EQ(link.output, "C\x06" "CC\x06\x06\x06\x06\x06" "C\x06");
  EXPECT_EQ(link.errors, std::vector<std::string>{"Duplicate sector"});
  EXPECT_TRUE(Contains(link.statuses, "Renaming file"));
  EXPECT_TRUE(Contains(link.logs, "Receiving file: " + dir.File("readme.tx0")));
  EXPECT_EQ(link.files.back(), std::make_pair(std::string("readme.txt"), 300L));
}

struct FailureCase {
  const char* name;
  std::vector<std::string> blocks;  // after the header of a 1,000-byte file
  std::string error;
  size_t kept;
};

class XYReceiverFailure : public ::testing::TestWithParam<FailureCase> {};

// A receive that ends early reports failure, sends the cancel sequence and
// keeps what arrived.
TEST_P(XYReceiverFailure, KeepsThePart) {
  const FailureCase& c = GetParam();
  TempDir dir;
  std::deque<std::string> chunks = {Header("f.bin", 1000), ""};
  for (const std::string& b : c.blocks) chunks.push_back(b);
  AnsweredLink link(chunks);
  EXPECT_EQ(XYReceive(link, XYVariant::Ymodem, dir.path()), TransferResult::Failed);
  EXPECT_TRUE(Contains(link.errors, c.error)) << ::testing::PrintToString(link.errors);
  EXPECT_EQ(ReadFileBytes(dir.File("f.bin")), Pattern(1000, 2).substr(0, c.kept));
  EXPECT_EQ(link.output.substr(link.output.size() - kCancel.size()), kCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XYReceiverFailure,
    ::testing::Values(FailureCase{"eot_before_the_size", {Block(1, Pattern(128, 2)), "\x04"}, "Short file", 128},
                      FailureCase{"block_skipped", {Block(1, Pattern(128, 2)), Block(3, Pattern(128, 2))}, "Sync error", 128},
                      FailureCase{"sender_cancels", {Block(1, Pattern(128, 2)), "\x18\x18"}, "Sender CANcelled", 128}),
    [](const auto& info) { return std::string(info.param.name); });

// ESC at the watchdog's third look: the general cancel sequence, the blocks
// before kept.
TEST(XYReceiver, EscapeCancelsAndKeepsWhatArrived) {
  TempDir dir;
  const std::string data = Pattern(128 * 6, 3);
  std::deque<std::string> chunks;
  for (int i = 0; i < 6; ++i) chunks.push_back(Block(static_cast<uint32_t>(i + 1), data.substr(128 * i, 128)));
  AnsweredLink link(chunks);
  link.stopAtPoll = 3;
  EXPECT_EQ(XYReceive(link, XYVariant::XmodemCrc, dir.File("x.bin")), TransferResult::Cancelled);
  EXPECT_TRUE(Contains(link.statuses, "Cancelling transfer"));
  std::string kept = ReadFileBytes(dir.File("x.bin"));
  EXPECT_EQ(kept, data.substr(0, kept.size()));
  EXPECT_GE(kept.size(), 128u);
  EXPECT_EQ(link.output.substr(link.outputAtStop), kCancel);
}

// The blocks of an upload as they went out, split by their lead bytes.
struct SentBlock {
  uint8_t start;
  int number;
  std::string data;
  bool crc;
};

std::vector<SentBlock> SplitBlocks(const std::string& wire, std::string* rest) {
  std::vector<SentBlock> blocks;
  size_t at = 0;
  while (at < wire.size() && (wire[at] == kXSoh || wire[at] == kXStx)) {
    size_t length = wire[at] == kXStx ? 1024 : 128;
    SentBlock b{static_cast<uint8_t>(wire[at]), static_cast<uint8_t>(wire[at + 1]), wire.substr(at + 3, length),
                false};
    // CRC or sum: whichever matches (a block of the other kind is one byte
    // longer or shorter).
    const uint8_t* data = reinterpret_cast<const uint8_t*>(b.data.data());
    b.crc = at + 3 + length + 2 <= wire.size() &&
            XYCheckMatches(data, static_cast<int>(length), true,
                           reinterpret_cast<const uint8_t*>(wire.data()) + at + 3 + length);
    at += 3 + length + (b.crc ? 2 : 1);
    blocks.push_back(b);
  }
  *rest = wire.substr(at);
  return blocks;
}

// A receiver that starts with 'G' gets every block without a wait for an
// acknowledgement; only the EOT is acknowledged.  A 300-byte file goes out
// as three 128-byte blocks, the last filled with SUB.
TEST(XYSender, StreamsWhenTheReceiverStartsWithG) {
  TempDir dir;
  const std::string data = Pattern(300, 4);
  WriteFileBytes(dir.File("s.bin"), data);
  MemoryLink link(std::string("GG\x06G", 4));
  EXPECT_EQ(XYSend(link, XYVariant::Ymodem, dir.File("s.bin")), TransferResult::Complete);
  EXPECT_TRUE(link.errors.empty()) << ::testing::PrintToString(link.errors);
  std::string rest;
  std::vector<SentBlock> blocks = SplitBlocks(link.output, &rest);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].number, 0);
  EXPECT_EQ(blocks[0].data.substr(0, 18), std::string("s.bin\0" "300 ", 10) + blocks[0].data.substr(10, 8));
  EXPECT_EQ(blocks[1].data + blocks[2].data + blocks[3].data, data + std::string(84, '\x1A'));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(blocks[static_cast<size_t>(i)].number, i);
    EXPECT_EQ(blocks[static_cast<size_t>(i)].start, kXSoh);
  }
  // EOT, then the end-of-batch header.
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest[0], '\x04');
  std::string tail;
  std::vector<SentBlock> end = SplitBlocks(rest.substr(1), &tail);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].data, std::string(128, '\0'));
}

// A 2,000-byte file goes out as two 1,024-byte blocks, the second with 976
// bytes and 48 SUB; a receiver that answers the first checksum block with
// 'C' gets it again with a CRC.
TEST(XYSender, BlockSizesAndTheSwitchToCrc) {
  TempDir dir;
  const std::string data = Pattern(2000, 5);
  WriteFileBytes(dir.File("k.bin"), data);
  MemoryLink big(std::string("C\x06\x06\x06", 4));
  EXPECT_EQ(XYSend(big, XYVariant::Xmodem1k, dir.File("k.bin")), TransferResult::Complete);
  std::string rest;
  std::vector<SentBlock> blocks = SplitBlocks(big.output, &rest);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].start, kXStx);
  EXPECT_EQ(blocks[1].start, kXStx);
  EXPECT_EQ(blocks[0].data + blocks[1].data, data + std::string(48, '\x1A'));
  EXPECT_EQ(rest, "\x04");

  WriteFileBytes(dir.File("c.bin"), "abc");
  MemoryLink sum(std::string("\x15" "C\x06\x06", 4));
  EXPECT_EQ(XYSend(sum, XYVariant::XmodemChecksum, dir.File("c.bin")), TransferResult::Complete);
  blocks = SplitBlocks(sum.output, &rest);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_FALSE(blocks[0].crc);
  EXPECT_TRUE(blocks[1].crc);
  EXPECT_EQ(sum.errors, std::vector<std::string>{"NAK on sector"});
}

// A list whose names are a directory and a missing file opens nothing.
TEST(XYSender, ListWithNothingToOpenFails) {
  TempDir dir;
  ::mkdir(dir.File("sub").c_str(), 0700);
  MemoryLink link("C");
  EXPECT_EQ(XYSend(link, XYVariant::Ymodem, dir.File("sub") + " \"" + dir.File("no such") + "\""),
            TransferResult::Failed);
  EXPECT_EQ(link.statuses, (std::vector<std::string>{"Can't open file", "Can't open files!"}));
  EXPECT_EQ(link.output, kCancel);
}

}  // namespace
