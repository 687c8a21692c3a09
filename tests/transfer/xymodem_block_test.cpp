// Xmodem and Ymodem blocks as tables: the encoding (sum or CRC-16, SOH or
// STX, block numbers wrapping at 256), the check, and the Ymodem header
// block with and without its block count, read back.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "transfer/xymodem_block.h"
#include "transfer/zmodem_crc.h"

namespace {

struct BlockCase {
  const char* name;
  uint32_t number;
  int length;
  bool crc;
  std::string lead;  // start, number, complement
};

class XYBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(XYBlocks, EncodesLeadDataAndCheck) {
  const BlockCase& c = GetParam();
  std::string data(static_cast<size_t>(c.length), '\0');
  // Each byte is i * 7 + 3 cut to eight bits, so the data is not uniform; every length here is at
  // least 128, so byte 5, spoiled below, is always data.
  for (int i = 0; i < c.length; ++i) data[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 3);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  uint8_t out[kXLongBlock + kXBlockOverhead];
  int n = XYEncodeBlock(c.number, bytes, c.length, c.crc, out);
  std::string wire(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  // Three lead bytes, the data, then two CRC bytes or one sum byte: a 1,024-byte CRC block is
  // 1,029 bytes and a 128-byte sum block 132.
  ASSERT_EQ(n, 3 + c.length + (c.crc ? 2 : 1));
  EXPECT_EQ(wire.substr(0, 3), c.lead);
  EXPECT_EQ(wire.substr(3, static_cast<size_t>(c.length)), data);
  if (c.crc) {
    uint16_t crc = ZCrc16(bytes, static_cast<size_t>(c.length));
    // The CRC goes out high byte first.
    EXPECT_EQ(static_cast<uint8_t>(wire[n - 2]), crc >> 8);
    EXPECT_EQ(static_cast<uint8_t>(wire[n - 1]), crc & 0xFF);
  } else {
    unsigned sum = 0;
    for (char ch : data) sum += static_cast<uint8_t>(ch);
    // The checksum is the low eight bits of the plain byte total.
    EXPECT_EQ(static_cast<uint8_t>(wire[n - 1]), sum & 0xFF);
  }
  // The check bytes the encoder wrote sit right after the data, which is what XYCheckMatches
  // compares against.
  const uint8_t* check = out + 3 + c.length;
  EXPECT_TRUE(XYCheckMatches(bytes, c.length, c.crc, check));
  // One flipped data bit fails the check.
  std::string spoiled = data;
  // XOR with 0x10 moves that byte by 16, which shifts the eight-bit sum by 16 and alters the CRC
  // as well.
  spoiled[5] = static_cast<char>(spoiled[5] ^ 0x10);
  EXPECT_FALSE(XYCheckMatches(reinterpret_cast<const uint8_t*>(spoiled.data()), c.length, c.crc, check));
}

// The start byte follows the length (0x01 for 128, 0x02 for 1,024), then the number mod 256 and
// its one's complement: 256 gives 0x00 and 0xFF, and 257 gives 0x01 and 0xFE, the same lead as
// block 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, XYBlocks,
    ::testing::Values(BlockCase{"short_sum", 1, 128, false, std::string("\x01\x01\xFE", 3)},
                      BlockCase{"short_crc", 2, 128, true, std::string("\x01\x02\xFD", 3)},
                      BlockCase{"long_crc", 3, 1024, true, std::string("\x02\x03\xFC", 3)},
                      BlockCase{"header_block_zero", 0, 128, true, std::string("\x01\x00\xFF", 3)},
                      BlockCase{"number_255", 255, 128, true, std::string("\x01\xFF\x00", 3)},
                      BlockCase{"number_256_wraps", 256, 1024, true, std::string("\x02\x00\xFF", 3)},
                      BlockCase{"number_257_wraps", 257, 128, false, std::string("\x01\x01\xFE", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XYChecks, KnownValues) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // '1' to '9' add up to 477, 0x1DD, so the expected checksum is 0xDD.
  EXPECT_EQ(XYChecksum(text, 9), (0x31 + 0x32 + 0x33 + 0x34 + 0x35 + 0x36 + 0x37 + 0x38 + 0x39) & 0xFF);
  // The XMODEM form of CRC-16 of "123456789".
  const uint8_t crc[] = {0x31, 0xC3};
  // The two check bytes are high first, so this asserts a CRC of 0x31C3.
  EXPECT_TRUE(XYCheckMatches(text, 9, true, crc));
}

// text is the size in decimal, then the mtime and mode in octal; countHigh and countLow are the
// bytes expected at 126 and 127.
struct HeaderCase {
  const char* name;
  std::string file;
  long size;
  long mtime;
  int length;          // 128 with the count, 1024 without
  std::string text;    // what follows the name's NUL
  int countHigh, countLow;
};

class XYHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(XYHeaders, BuildsAndReadsBack) {
  const HeaderCase& c = GetParam();
  uint8_t block[kXLongBlock];
  // Mode 0600 is octal, so its text is "600".
  int length = XYBuildHeader(c.file, c.size, c.mtime, 0600, block);
  EXPECT_EQ(length, c.length);
  std::string bytes(reinterpret_cast<char*>(block), static_cast<size_t>(length));
  EXPECT_EQ(bytes.substr(0, c.file.size() + 1), c.file + std::string(1, '\0'));
  EXPECT_EQ(bytes.substr(c.file.size() + 1, c.text.size() + 1), c.text + std::string(1, '\0'));
  // Only the 128-byte form carries the count bytes.
  if (length == kXShortBlock) {
    EXPECT_EQ(block[126], c.countHigh);
    EXPECT_EQ(block[127], c.countLow);
  }
  XYHeaderInfo info = XYParseHeader(block, length);
  EXPECT_EQ(info.name, c.file);
  EXPECT_TRUE(info.hasInfo);
  EXPECT_EQ(info.size, c.size);
  EXPECT_EQ(info.mtime, c.mtime);
  EXPECT_EQ(info.mode, 0600u);
}

// Counts round up to whole 128-byte blocks: 300 bytes give 3, 129 give 2, and 1 gives 1. An mtime
// of 8 is written as octal "10".
INSTANTIATE_TEST_SUITE_P(
    Cases, XYHeaders,
    ::testing::Values(
        HeaderCase{"small", "a.txt", 300, 8, kXShortBlock, "300 10 600", 0, 3},
        HeaderCase{"empty_file", "empty", 0, 0, kXShortBlock, "0 0 600", 0, 0},
        // 10,000,000 bytes are 78,125 blocks, 0x1312D: 305 / 256 cut to 0x31, and 0x2D.
        HeaderCase{"count_bytes_cut_to_eight_bits", "big.bin", 10000000, 01234567, kXShortBlock,
                   "10000000 1234567 600", 0x31, 0x2D},
        HeaderCase{"name_with_blank", "with blank.txt", 129, 1, kXShortBlock, "129 1 600", 0, 2},
        // The text reaches byte 125: no count, a 1,024-byte block.
        HeaderCase{"long_name", std::string(116, 'n'), 1234567, 0, kXLongBlock, "1234567 0 600", 0, 0},
        HeaderCase{"just_fits", std::string(113, 'n'), 1, 0, kXShortBlock, "1 0 600", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XYHeaders, EndOfBatchIsAllZeros) {
  uint8_t block[kXLongBlock];
  // An empty name yields a 128-byte block of zeros, the end-of-batch header.
  EXPECT_EQ(XYBuildHeader("", 0, 0, 0600, block), kXShortBlock);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 128), std::string(128, '\0'));
}

TEST(XYHeaders, ReadsWithinTheBlockAndKeepsDefaults) {
  // A name without NUL or text, a name with size only, digits that would
  // overflow, text that is no number.
  std::string noNul(128, 'x');
  // With no NUL the whole 128 bytes become the name, no info is read, and the size keeps its
  // default of -1.
  XYHeaderInfo a = XYParseHeader(reinterpret_cast<const uint8_t*>(noNul.data()), 128);
  EXPECT_EQ(a.name, noNul);
  EXPECT_FALSE(a.hasInfo);
  EXPECT_EQ(a.size, -1);

  // The literal is split so that the NUL and "42" do not merge into one octal escape.
  std::string sizeOnly("f\0" "42", 5);
  sizeOnly.resize(128, '\0');
  XYHeaderInfo b = XYParseHeader(reinterpret_cast<const uint8_t*>(sizeOnly.data()), 128);
  EXPECT_EQ(b.size, 42);
  EXPECT_EQ(b.mtime, 0);
  EXPECT_EQ(b.mode, 0u);

  // Sixty nines overflow a long, so the size saturates at LONG_MAX; the mtime is then read as
  // octal.
  std::string huge = std::string("f\0", 2) + std::string(60, '9') + " 9";
  huge.resize(128, '\0');
  XYHeaderInfo c = XYParseHeader(reinterpret_cast<const uint8_t*>(huge.data()), 128);
  EXPECT_EQ(c.size, LONG_MAX);
  EXPECT_EQ(c.mtime, 0);  // 9 is no octal digit

  std::string words("f\0" "abc", 5);
  words.resize(128, '\0');
  XYHeaderInfo d = XYParseHeader(reinterpret_cast<const uint8_t*>(words.data()), 128);
  // Text after the NUL sets hasInfo even when none of it parses, so the size stays -1.
  EXPECT_TRUE(d.hasInfo);
  EXPECT_EQ(d.size, -1);
}

}  // namespace
