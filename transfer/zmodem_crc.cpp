// Whole-buffer CRC helpers over the Zmodem check tables.  CRC-32 runs eight
// bytes a step (the register folded into the first four, each byte through
// the table of its distance from the step's end), the rest byte by byte.
#include "transfer/zmodem_crc.h"

#include <bit>
#include <cstring>

namespace {

constexpr auto kSlices = zcrc_detail::MakeCrc32Slices();
static_assert(kSlices[0][1] == 0x77073096u);

}  // namespace

uint16_t ZCrc16(const uint8_t* data, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; ++i) crc = ZCrc16Update(crc, data[i]);
  return crc;
}

uint32_t ZCrc32(const uint8_t* data, size_t length, uint32_t crc) {
  while (length >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, data, 4);
    std::memcpy(&hi, data + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= crc;
    crc = kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF] ^ kSlices[4][lo >> 24] ^
          kSlices[3][hi & 0xFF] ^ kSlices[2][(hi >> 8) & 0xFF] ^ kSlices[1][(hi >> 16) & 0xFF] ^ kSlices[0][hi >> 24];
    data += 8;
    length -= 8;
  }
  while (length-- > 0) crc = ZCrc32Update(crc, *data++);
  return crc;
}
