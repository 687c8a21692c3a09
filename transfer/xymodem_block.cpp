// Xmodem and Ymodem blocks: encoding, checks and the header block.
#include "transfer/xymodem_block.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "transfer/zmodem_crc.h"

uint8_t XYChecksum(const uint8_t* data, int length) {
  unsigned sum = 0;
  for (int i = 0; i < length; ++i) sum += data[i];
  // The cast keeps the sum modulo 256: bytes 0xFF and 0x02 give 0x01.
  return static_cast<uint8_t>(sum);
}

int XYEncodeBlock(uint32_t number, const uint8_t* data, int length, bool crc, uint8_t* out) {
  uint8_t* p = out;
  *p++ = length == kXLongBlock ? kXStx : kXSoh;
  *p++ = static_cast<uint8_t>(number);
  *p++ = static_cast<uint8_t>(255 - (number & 0xFF));
  std::memcpy(p, data, static_cast<size_t>(length));
  p += length;
  if (crc) {
    uint16_t check = ZCrc16(data, static_cast<size_t>(length));
    *p++ = static_cast<uint8_t>(check >> 8);
    *p++ = static_cast<uint8_t>(check);
  } else {
    *p++ = XYChecksum(data, length);
  }
  return static_cast<int>(p - out);
}

bool XYCheckMatches(const uint8_t* data, int length, bool crc, const uint8_t* check) {
  if (!crc) return XYChecksum(data, length) == check[0];
  // The register over data and check together comes out 0.
  return ZCrc16(check, 2, ZCrc16(data, static_cast<size_t>(length))) == 0;
}

int XYBuildHeader(const std::string& name, long size, long mtime, unsigned mode, uint8_t* out) {
  std::memset(out, 0, kXLongBlock);
  if (name.empty()) return kXShortBlock;
  // The name is cut at 255 characters, so name and text always fit.
  std::string shown = name.substr(0, 255);
  std::memcpy(out, shown.data(), shown.size());
  char text[64];
  int n = std::snprintf(text, sizeof text, "%lu %lo %o", static_cast<unsigned long>(size),
                        static_cast<unsigned long>(mtime), mode);
  // The +1 skips the NUL that the memset left after the name.
  size_t used = shown.size() + 1;
  std::memcpy(out + used, text, static_cast<size_t>(n));
  used += static_cast<size_t>(n);
  // Bytes 126 and 127 hold the count and byte 125 must stay the text's ending NUL, so the text may
  // fill bytes 0..124 at most.
  if (used > 125) return kXLongBlock;
  // A size of 300 gives (300 + 127) / 128 = 3 blocks: 0 in byte 126, 3 in byte 127.
  unsigned long count = (static_cast<unsigned long>(size) + 127) / 128;
  out[127] = static_cast<uint8_t>(count);
  out[126] = static_cast<uint8_t>(count / 256);
  return kXShortBlock;
}

namespace {

// Reads a run of digits of the base from text[*at] on, saturating; false
// when there is none.
bool ReadNumber(const uint8_t* text, int end, int* at, int base, long* value) {
  int i = *at;
  while (i < end && text[i] == ' ') ++i;
  long v = 0;
  int digits = 0;
  while (i < end && text[i] >= '0' && text[i] < '0' + base) {
    int d = text[i] - '0';
    // Tests v * base + d against LONG_MAX without computing it; once saturated, v stays LONG_MAX.
    v = v > (LONG_MAX - d) / base ? LONG_MAX : v * base + d;
    ++i;
    ++digits;
  }
  *at = i;
  if (digits == 0) return false;
  *value = v;
  return true;
}

}  // namespace

XYHeaderInfo XYParseHeader(const uint8_t* block, int length) {
  XYHeaderInfo info;
  int nul = 0;
  while (nul < length && block[nul] != 0) ++nul;
  info.name.assign(reinterpret_cast<const char*>(block), static_cast<size_t>(nul));
  int at = nul + 1;
  // A second NUL right after the name's means no text, so hasInfo stays false and size stays -1.
  if (at >= length || block[at] == 0) return info;
  info.hasInfo = true;
  int end = at;
  while (end < length && block[end] != 0) ++end;
  long value = 0;
  // The fields are read in order; the first one missing leaves it and every later field at its
  // default.
  if (!ReadNumber(block, end, &at, 10, &value)) return info;
  info.size = value;
  if (!ReadNumber(block, end, &at, 8, &value)) return info;
  info.mtime = value;
  if (!ReadNumber(block, end, &at, 8, &value)) return info;
  info.mode = static_cast<unsigned>(value & 0xFFFFF);
  return info;
}
