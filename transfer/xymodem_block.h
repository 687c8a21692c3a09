// The blocks of the Xmodem and Ymodem protocols: the characters of the
// exchange, the encoding of one block (SOH or STX, number, complement,
// data, 8-bit sum or CRC-16), and the Ymodem header block that announces a
// file (name, NUL, size, modification time and mode, block count).
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t kXSoh = 0x01;  // a 128-byte block follows
constexpr uint8_t kXStx = 0x02;  // a 1,024-byte block follows
constexpr uint8_t kXEot = 0x04;
constexpr uint8_t kXAck = 0x06;
constexpr uint8_t kXNak = 0x15;
constexpr uint8_t kXCan = 0x18;
constexpr uint8_t kXCrcStart = 'C';
constexpr uint8_t kXStreamStart = 'G';
constexpr uint8_t kXSub = 0x1A;  // fills up the last block

constexpr int kXShortBlock = 128;
constexpr int kXLongBlock = 1024;
// Lead-in (start, number, complement) and the longest check.
constexpr int kXBlockOverhead = 5;

// The 8-bit arithmetic sum of the data bytes.
uint8_t XYChecksum(const uint8_t* data, int length);

// One block as it goes on the line: SOH for 128 data bytes, STX for 1,024,
// the number's low 8 bits and 255 minus them, the data, then the CRC-16
// (high byte first) or the sum.  `out` holds kXLongBlock +
// kXBlockOverhead bytes; returns how many it wrote.
int XYEncodeBlock(uint32_t number, const uint8_t* data, int length, bool crc, uint8_t* out);

// Whether the check bytes received after `length` data bytes match them
// (two CRC bytes, high first, or one sum byte).
bool XYCheckMatches(const uint8_t* data, int length, bool crc, const uint8_t* check);

// The Ymodem header block of one file: its name without directory, a NUL,
// then "size mtime mode" (decimal, octal, octal) and zeros.  When the text
// leaves bytes 126 and 127 free they hold the block count ((size + 127) /
// 128, high byte in 126) and the block is 128 bytes; a longer text goes in
// a 1,024-byte block without the count, so that no name is cut.  An empty
// name gives the end-of-batch header (all zeros).  `out` holds kXLongBlock
// bytes; returns the block's length.
int XYBuildHeader(const std::string& name, long size, long mtime, unsigned mode, uint8_t* out);

// What a received header block announces, read within its length.
struct XYHeaderInfo {
  std::string name;        // as sent, up to the first NUL
  bool hasInfo = false;    // text followed the name's NUL
  long size = -1;          // -1 when not given
  long mtime = 0;          // 0 when not given
  unsigned mode = 0;       // 0 when not given
};
XYHeaderInfo XYParseHeader(const uint8_t* block, int length);
