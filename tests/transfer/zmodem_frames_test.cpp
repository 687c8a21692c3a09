// The Zmodem frame layer over memory: the two CRCs against their check
// values, headers in all three encodings through the hunt, the escaping
// table, data subpackets and the hunt's garbage budget and CAN counting.
#include <gtest/gtest.h>

#include <string>

#include "transfer/memory_link.h"
#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_frames.h"

namespace {

const std::string kCheck = "123456789";
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(ZmodemCrc, TablesGiveTheStandardCheckValues) {
  EXPECT_EQ(ZCrc16(Bytes(kCheck), kCheck.size()), 0x31C3);
  EXPECT_EQ(~ZCrc32(Bytes(kCheck), kCheck.size()), 0xCBF43926u);
  // Data followed by its own CRC-32 (complement, low byte first) leaves the residue.
  uint32_t crc = ~ZCrc32(Bytes(kCheck), kCheck.size());
  std::string withCrc = kCheck;
  for (int i = 0; i < 4; ++i) withCrc.push_back(static_cast<char>(crc >> (8 * i)));
  EXPECT_EQ(ZCrc32(Bytes(withCrc), withCrc.size()), kZCrc32Residue);
}

TEST(ZmodemFrames, HexHeaderHasTheKnownEncoding) {
  MemoryLink link;
  ZFramer framer(link);
  uint8_t header[4] = {0, 0, 0, 0x23};
  framer.SendHexHeader(ZRINIT, header);
  EXPECT_EQ(link.output, std::string("**\x18" "B0100000023be50\r\n\x11"));
  link.output.clear();
  framer.SendHexHeader(ZFIN, header);  // no XON after ZFIN and ZACK
  EXPECT_EQ(link.output.back(), '\n');
}

struct HeaderCase {
  const char* name;
  int encoding;  // ZHEX, ZBIN or ZBIN32
  int type;
  uint32_t position;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderRoundTrip : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRoundTrip, HuntReadsBackTypeAndPosition) {
  const HeaderCase& c = GetParam();
  MemoryLink out;
  ZFramer sender(out);
  sender.crc32 = c.encoding == ZBIN32;
  uint8_t header[4];
  ZStorePosition(header, c.position);
  if (c.encoding == ZHEX)
    sender.SendHexHeader(c.type, header);
  else
    sender.SendBinaryHeader(c.type, header);
  EXPECT_EQ(out.output[out.output[1] == '*' ? 3 : 2], c.encoding);

  MemoryLink in("garbage\r\n" + out.output);
  ZFramer reader(in);
  uint8_t got[4] = {};
  EXPECT_EQ(reader.ReadHeader(got), c.type);
  EXPECT_EQ(reader.receivedPosition, c.position);
  EXPECT_EQ(reader.frameIndicator, c.encoding);
  EXPECT_EQ(reader.receivedType, c.type);
  EXPECT_TRUE(in.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, HeaderRoundTrip,
    ::testing::Values(HeaderCase{"hex", ZHEX, ZRPOS, 0x12345678u},
                      HeaderCase{"hex_high_bytes", ZHEX, ZACK, 0xFF8D1800u},
                      HeaderCase{"bin16", ZBIN, ZDATA, 0x00111318u},
                      HeaderCase{"bin16_escapes_everywhere", ZBIN, ZEOF, 0x9811900Du},
                      HeaderCase{"bin32", ZBIN32, ZFILE, 0x0D401013u},
                      HeaderCase{"bin32_zero", ZBIN32, ZFIN, 0u}),
    [](const auto& info) { return std::string(info.param.name); });

struct EscapeCase {
  uint8_t previous;
  uint8_t byte;
  std::string wire;  // what goes out for `byte`
};

TEST(ZmodemFrames, EscapingRuleTable) {
  const EscapeCase cases[] = {
      {'A', 0x18, "\x18\x58"}, {'A', 0x98, "\x18\xD8"}, {'A', 0x10, "\x18\x50"}, {'A', 0x11, "\x18\x51"},
      {'A', 0x13, "\x18\x53"}, {'A', 0x90, "\x18\xD0"}, {'A', 0x91, "\x18\xD1"}, {'A', 0x93, "\x18\xD3"},
      {'A', 0x0D, "\x0D"},     {'@', 0x0D, "\x18\x4D"}, {0xC0, 0x8D, "\x18\xCD"}, {'@', 0x8D, "\x18\xCD"},
      {'A', 0x8D, "\x8D"},     {'A', 0x00, std::string(1, '\0')}, {'A', 0x1B, "\x1B"},
      {'A', 0x7F, "\x7F"},     {'A', 0xFF, "\xFF"},     {'A', 0x12, "\x12"},
  };
  for (const EscapeCase& c : cases) {
    MemoryLink link;
    ZFramer framer(link);
    std::string out;
    framer.Escape(c.previous, &out);
    out.clear();
    framer.Escape(c.byte, &out);
    EXPECT_EQ(out, c.wire) << "byte " << int(c.byte) << " after " << int(c.previous);
  }
  // The previous byte is the one that went out: an escaped ZDLE leaves 'X',
  // so a CR after it stays bare.
  MemoryLink link;
  ZFramer framer(link);
  std::string out;
  framer.Escape(0x18, &out);
  framer.Escape(0x0D, &out);
  EXPECT_EQ(out, "\x18\x58\x0D");
}

// Encodes one subpacket and reads it back after a header of that encoding.
struct Subpacket {
  int result;
  std::string data;
  std::vector<std::string> statuses, errors;  // what the reader reported
};
Subpacket RoundTrip(const std::string& data, bool crc32, uint8_t end, size_t corruptAt = std::string::npos,
                    int max = kZMaxSubpacket) {
  MemoryLink out;
  ZFramer sender(out);
  sender.crc32 = crc32;
  uint8_t header[4] = {};
  sender.SendBinaryHeader(ZDATA, header);
  sender.SendData(Bytes(data), static_cast<int>(data.size()), end);
  std::string wire = out.output;
  if (corruptAt != std::string::npos) wire[corruptAt] ^= 0x01;
  MemoryLink in(wire);
  ZFramer reader(in);
  EXPECT_EQ(reader.ReadHeader(header), ZDATA);
  uint8_t buffer[2048];
  Subpacket r;
  r.result = reader.ReadData(buffer, max);
  r.data.assign(reinterpret_cast<char*>(buffer), static_cast<size_t>(reader.received));
  r.statuses = in.statuses;
  r.errors = in.errors;
  EXPECT_EQ(reader.crc32, crc32 && r.result > 0xFF);
  return r;
}

TEST(ZmodemFrames, DataSubpacketsCarryEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += "@\r@\x8d";
  for (bool crc32 : {false, true}) {
    for (uint8_t end : {ZCRCE, ZCRCG, ZCRCQ, ZCRCW}) {
      Subpacket r = RoundTrip(all, crc32, end);
      EXPECT_EQ(r.result, kGotFrameEnd | end);
      EXPECT_EQ(r.data, all);
    }
  }
}

TEST(ZmodemFrames, DataSubpacketErrors) {
  std::string data(100, 'x');
  for (bool crc32 : {false, true}) {
    // A flipped data byte (the header is 10..18 bytes, data starts after it).
    Subpacket bad = RoundTrip(data, crc32, ZCRCG, 40);
    EXPECT_EQ(bad.result, kZError);
    EXPECT_EQ(bad.errors, std::vector<std::string>{"CRC mismatch"});
  }
  std::string full(kZMaxSubpacket, 'y');
  EXPECT_EQ(RoundTrip(full, false, ZCRCW).result, kGotCrcW);
  Subpacket longer = RoundTrip(full + "y", false, ZCRCW);
  EXPECT_EQ(longer.result, kZError);
  EXPECT_EQ(longer.statuses, std::vector<std::string>{"Long packet"});

  // Five ZDLEs inside a subpacket cancel it.
  MemoryLink link(std::string("*\x18" "A") + std::string(7, 'x'));
  ZFramer reader(link);
  uint8_t header[4], buffer[64];
  reader.ReadHeader(header);
  link.input = "ab" + std::string(5, '\x18');
  link.next = 0;
  reader.frameIndicator = ZBIN;
  EXPECT_EQ(reader.ReadData(buffer, 64), ZCAN);
  EXPECT_EQ(link.statuses, std::vector<std::string>{"Got CANned"});
}

struct HuntCase {
  const char* name;
  std::string input;
  int result;
  const char* error;  // the error line text, or null
};
void PrintTo(const HuntCase& c, std::ostream* os) { *os << c.name; }

class HeaderHunt : public ::testing::TestWithParam<HuntCase> {};

TEST_P(HeaderHunt, EndsAsExpected) {
  const HuntCase& c = GetParam();
  MemoryLink link(c.input);
  ZFramer framer(link);
  framer.garbageBudget = 10;
  uint8_t header[4];
  EXPECT_EQ(framer.ReadHeader(header), c.result);
  if (c.error)
    EXPECT_EQ(link.errors, std::vector<std::string>{c.error});
  else
    EXPECT_TRUE(link.errors.empty());
}

const std::string kGoodHex = "**\x18" "B0100000023be50\r\n\x11";

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderHunt,
    ::testing::Values(
        HuntCase{"ten_garbage_bytes_fit_the_budget", std::string(10, 'g') + kGoodHex, ZRINIT, nullptr},
        HuntCase{"the_eleventh_fails", std::string(11, 'g') + kGoodHex, kZError, "Too much garbage"},
        HuntCase{"five_cans_cancel", std::string(5, '\x18'), ZCAN, nullptr},
        HuntCase{"four_cans_then_timeout", std::string(4, '\x18'), kZTimeout, nullptr},
        HuntCase{"cans_counted_again_after_garbage", "\x18\x18\x18\x18g\x18\x18\x18\x18" + kGoodHex, ZRINIT,
                 nullptr},
        HuntCase{"zdle_k_outside_header", "*\x18k", kZError, nullptr},
        HuntCase{"upper_case_hex_rejected", "**\x18" "B0100000023BE50\r\n", kZError, nullptr},
        HuntCase{"bad_hex_crc", "**\x18" "B0100000023be51\r\n", kZError, "CRC mismatch"},
        HuntCase{"bad_bin16_crc", std::string("*\x18" "A\x01\0\0\0\x23\x00\x00", 10), kZError, "CRC mismatch"},
        HuntCase{"bad_bin32_crc", std::string("*\x18" "C\x01\0\0\0\x23\x01\x02\x03\x04", 12), kZError,
                 "CRC mismatch"},
        HuntCase{"parity_bits_and_xon_ignored", "\xAA\xAA\x18\xC2\x11" "0100000023be50\r\n", ZRINIT, nullptr},
        HuntCase{"nothing_arrives", "", kZTimeout, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZmodemFrames, CancelSequenceIsEightCansAndEightBackspaces) {
  MemoryLink link;
  ZFramer framer(link);
  framer.SendCancel();
  EXPECT_EQ(link.output, std::string(8, '\x18') + std::string(8, '\x08'));
  EXPECT_EQ(link.pauses, std::vector<int>{100});
}

int PausedMs(const MemoryLink& link) {
  int total = 0;
  for (int ms : link.pauses) total += ms;
  return total;
}

// After the non-data headers other than ZFILE and a ZCRCW subpacket up to
// 500 ms, ended as soon as the receiver's answer waits; none after ZDATA,
// ZFILE (their subpackets follow at once) and streamed subpackets.
TEST(ZmodemFrames, PausesFollowNonDataHeadersAndZcrcw) {
  MemoryLink link;
  ZFramer framer(link);
  uint8_t header[4] = {};
  framer.SendBinaryHeader(ZDATA, header);
  framer.SendData(header, 4, ZCRCG);
  EXPECT_TRUE(link.pauses.empty());
  framer.SendBinaryHeader(ZEOF, header);
  EXPECT_EQ(PausedMs(link), 500);
  framer.SendData(header, 4, ZCRCW);
  EXPECT_EQ(PausedMs(link), 1000);
  EXPECT_EQ(link.output.back(), '\x11');
  // A streamed CRC-32 subpacket goes on without XON or pause.
  framer.crc32 = true;
  size_t pauses = link.pauses.size();
  framer.SendData(header, 4, ZCRCG);
  EXPECT_EQ(link.pauses.size(), pauses);
  EXPECT_NE(link.output.back(), '\x11');

  // With the answer already waiting nothing pauses.
  MemoryLink answered("*");
  ZFramer quick(answered);
  quick.SendBinaryHeader(ZEOF, header);
  quick.SendData(header, 4, ZCRCW);
  EXPECT_TRUE(answered.pauses.empty());
  // ZFILE's subpacket follows at once, with nothing to wait for.
  MemoryLink silent;
  ZFramer announcer(silent);
  announcer.SendBinaryHeader(ZFILE, header);
  EXPECT_TRUE(silent.pauses.empty());
}

}  // namespace
