// The two checks of the Zmodem frames: CRC-16 (polynomial 0x1021, register
// from 0, most significant bit first, sent high byte first) and CRC-32 (the
// reflected 0xEDB88320, register from 0xFFFFFFFF, complement sent low byte
// first).  Both run through 256-entry tables built at compile time; the
// whole-buffer CRC-32 takes eight bytes a step through eight such tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zcrc_detail {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    table[i] = static_cast<uint16_t>(crc & 0xFFFF);
  }
  return table;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? ((crc >> 1) ^ 0xEDB88320u) : (crc >> 1);
    table[i] = crc;
  }
  return table;
}

// Table k gives the register's contribution of a byte that has k more bytes
// behind it in the same eight-byte step.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc32Slices() {
  std::array<std::array<uint32_t, 256>, 8> slices{};
  slices[0] = MakeCrc32Table();
  for (int k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      slices[k][i] = (slices[k - 1][i] >> 8) ^ slices[0][slices[k - 1][i] & 0xFF];
  return slices;
}

}  // namespace zcrc_detail

inline constexpr std::array<uint16_t, 256> kZCrc16Table = zcrc_detail::MakeCrc16Table();
inline constexpr std::array<uint32_t, 256> kZCrc32Table = zcrc_detail::MakeCrc32Table();
static_assert(kZCrc16Table[1] == 0x1021 && kZCrc16Table[255] == 0x1EF0);
static_assert(kZCrc32Table[1] == 0x77073096u && kZCrc32Table[255] == 0x2D02EF8Du);

// What a CRC-32 register holds after the data and its own four check bytes.
constexpr uint32_t kZCrc32Residue = 0xDEBB20E3u;

inline uint16_t ZCrc16Update(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>(kZCrc16Table[(crc >> 8) ^ byte] ^ (crc << 8));
}

inline uint32_t ZCrc32Update(uint32_t crc, uint8_t byte) {
  return kZCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Whole-buffer forms: CRC-16 from 0; CRC-32 from the register given (the
// caller complements the final register when it sends it).
uint16_t ZCrc16(const uint8_t* data, size_t length, uint16_t crc = 0);
uint32_t ZCrc32(const uint8_t* data, size_t length, uint32_t crc = 0xFFFFFFFFu);
