// The Zmodem engine's block paths against the byte-at-a-time ones they
// replace: the eight-byte CRC-32 against the table update at every length
// and alignment, the subpacket encoder against the per-byte escaping rule,
// and the subpacket decoder that copies the runs a link holds between ZDLEs
// against the same stream read one byte at a time, split into two held
// blocks at every position.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "transfer/memory_link.h"
#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_frames.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Random bytes with every byte the escaping or the decoder treats specially
// planted among them, the '@' CR pair included.
std::string DataWithEverySpecialByte(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  const uint8_t specials[] = {ZDLE, 0x98, 0x10, 0x90, kXon, 0x91, kXoff, 0x93, 0x0D, 0x8D, 0x7F, 0xFF, '@', 0xC0};
  for (size_t i = 0; i < n; ++i)
    if (gen() % 4 == 0) s[i] = static_cast<char>(specials[gen() % sizeof specials]);
  for (size_t i = 0; i + 1 < n; i += 37) {
    s[i] = '@';
    s[i + 1] = '\r';
  }
  return s;
}

// A link that serves its input as held blocks cut at the given positions,
// as the port link serves what the receive queue held.
class BlockLink : public ByteLink {
 public:
  BlockLink(std::string in, std::vector<size_t> cuts) : input_(std::move(in)), cuts_(std::move(cuts)) {
    cuts_.push_back(input_.size());
  }
  void Write(const uint8_t*, int) override {}
  void Pause(int) override {}
  void FlushInput() override {}
  void FlushOutput() override {}

 protected:
  int ReadMore(int) override {
    while (next_ < cuts_.size() && cuts_[next_] <= from_) ++next_;
    if (from_ >= input_.size() || next_ >= cuts_.size()) return kLinkTimeout;
    size_t to = cuts_[next_];
    Hold(Bytes(input_) + from_ + 1, static_cast<int>(to - from_ - 1));
    int first = static_cast<uint8_t>(input_[from_]);
    from_ = to;
    return first;
  }
  bool MoreWaiting() override { return from_ < input_.size(); }

 private:
  std::string input_;
  std::vector<size_t> cuts_;
  size_t next_ = 0, from_ = 0;
};

struct Decoded {
  std::vector<int> results;  // ReadData's result for each subpacket read
  std::string data;          // all data bytes received, subpackets in order
  bool crc32 = false;
  bool operator==(const Decoded&) const = default;
};

// Reads subpackets until one ends the frame or fails.
Decoded ReadAll(ByteLink& link, int indicator, int max) {
  ZFramer framer(link);
  framer.frameIndicator = indicator;
  framer.timeout = 0;
  Decoded d;
  uint8_t buffer[kZMaxSubpacket];
  for (int i = 0; i < 16; ++i) {
    int r = framer.ReadData(buffer, max);
    d.results.push_back(r);
    if (r == kGotCrcG || r == kGotCrcQ || r == kGotCrcE || r == kGotCrcW)
      d.data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(framer.received));
    if (r != kGotCrcG && r != kGotCrcQ) break;
  }
  d.crc32 = framer.crc32;
  return d;
}

TEST(ZmodemBlockPath, Crc32InEightByteStepsMatchesTheByteUpdate) {
  std::string data = DataWithEverySpecialByte(80, 3);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; offset + length <= data.size(); ++length) {
      uint32_t bytewise = 0x12345678u;
      for (size_t i = 0; i < length; ++i) bytewise = ZCrc32Update(bytewise, static_cast<uint8_t>(data[offset + i]));
      ASSERT_EQ(ZCrc32(Bytes(data) + offset, length, 0x12345678u), bytewise) << offset << "+" << length;
    }
  }
}

// The encoder's data part is exactly what the per-byte escaping rule makes
// of the same bytes, followed by ZDLE and the frame end.
TEST(ZmodemBlockPath, SubpacketEncodingFollowsThePerByteRule) {
  std::string data = DataWithEverySpecialByte(3000, 5);
  for (bool with32 : {false, true}) {
    for (size_t at = 0; at < data.size(); at += 700) {
      std::string part = data.substr(at, 700);
      MemoryLink link;
      ZFramer framer(link);
      framer.crc32 = with32;
      framer.SendData(Bytes(part), static_cast<int>(part.size()), ZCRCG);
      MemoryLink refLink;
      ZFramer ref(refLink);
      std::string escaped;
      for (char c : part) ref.Escape(static_cast<uint8_t>(c), &escaped);
      ASSERT_EQ(link.output.substr(0, escaped.size()), escaped) << "subpacket at " << at;
      ASSERT_EQ(link.output.substr(escaped.size(), 2), std::string("\x18i"));
    }
  }
}

struct StreamCase {
  const char* name;
  int indicator;  // ZBIN or ZBIN32: which check the subpackets carry
  int max;        // the reader's buffer
  // What is done to the encoded stream of three subpackets (G, G, E).
  enum class Damage { None, FlipDataByte, CancelInside, BadEscape, Truncated } damage;
  std::vector<int> results;  // expected from the byte-at-a-time reader
};

class StreamDecode : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamDecode, HeldBlocksDecodeAsBytesDo) {
  const StreamCase& c = GetParam();
  std::string data = DataWithEverySpecialByte(1500, 11);
  MemoryLink sent;
  ZFramer encoder(sent);
  encoder.crc32 = c.indicator == ZBIN32;
  encoder.SendData(Bytes(data), 600, ZCRCG);
  encoder.SendData(Bytes(data) + 600, 400, ZCRCG);
  encoder.SendData(Bytes(data) + 1000, 500, ZCRCE);
  std::string stream = sent.output;
  switch (c.damage) {
    case StreamCase::Damage::None:
      break;
    case StreamCase::Damage::FlipDataByte:  // inside the second subpacket, not an escape
      for (size_t i = stream.size() / 2;; ++i)
        if ((stream[i] & 0x60) != 0 && stream[i - 1] != '\x18') {
          stream[i] = static_cast<char>(stream[i] ^ 0x01);
          break;
        }
      break;
    case StreamCase::Damage::CancelInside:
      stream.insert(stream.size() / 2, std::string(5, '\x18'));
      break;
    case StreamCase::Damage::BadEscape:
      stream.insert(stream.size() / 2, std::string("\x18\x05", 2));
      break;
    case StreamCase::Damage::Truncated:
      stream.resize(stream.size() - 3);
      break;
  }

  MemoryLink bytewise(stream);
  Decoded expected = ReadAll(bytewise, c.indicator, c.max);
  ASSERT_EQ(expected.results, c.results);
  if (c.damage == StreamCase::Damage::None && c.max >= 600) {
    EXPECT_EQ(expected.data, data);
    EXPECT_EQ(expected.crc32, c.indicator == ZBIN32);
  }

  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    BlockLink blocks(stream, {cut});
    ASSERT_EQ(ReadAll(blocks, c.indicator, c.max), expected) << "split at " << cut;
  }
  // And cut everywhere at once, and into blocks of a few sizes.
  for (size_t step : {size_t{1}, size_t{7}, size_t{64}, size_t{1023}}) {
    std::vector<size_t> cuts;
    for (size_t at = step; at < stream.size(); at += step) cuts.push_back(at);
    BlockLink blocks(stream, cuts);
    ASSERT_EQ(ReadAll(blocks, c.indicator, c.max), expected) << "blocks of " << step;
  }
}

using D = StreamCase::Damage;
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamDecode,
    ::testing::Values(
        StreamCase{"crc16_whole", ZBIN, kZMaxSubpacket, D::None, {kGotCrcG, kGotCrcG, kGotCrcE}},
        StreamCase{"crc32_whole", ZBIN32, kZMaxSubpacket, D::None, {kGotCrcG, kGotCrcG, kGotCrcE}},
        StreamCase{"crc32_flipped_byte", ZBIN32, kZMaxSubpacket, D::FlipDataByte, {kGotCrcG, kZError}},
        StreamCase{"crc16_flipped_byte", ZBIN, kZMaxSubpacket, D::FlipDataByte, {kGotCrcG, kZError}},
        StreamCase{"crc32_cancel_inside", ZBIN32, kZMaxSubpacket, D::CancelInside, {kGotCrcG, ZCAN}},
        StreamCase{"crc32_bad_escape", ZBIN32, kZMaxSubpacket, D::BadEscape, {kGotCrcG, kZError}},
        StreamCase{"crc32_cut_short", ZBIN32, kZMaxSubpacket, D::Truncated, {kGotCrcG, kGotCrcG, kZTimeout}},
        // A buffer that holds the second subpacket exactly, then one too small for it.
        StreamCase{"crc32_buffer_exact", ZBIN32, 600, D::None, {kGotCrcG, kGotCrcG, kGotCrcE}},
        StreamCase{"crc32_long_packet", ZBIN32, 599, D::None, {kZError}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
