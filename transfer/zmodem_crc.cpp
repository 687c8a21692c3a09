// Whole-buffer CRC helpers over the Zmodem check tables.
#include "transfer/zmodem_crc.h"

uint16_t ZCrc16(const uint8_t* data, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; ++i) crc = ZCrc16Update(crc, data[i]);
  return crc;
}

uint32_t ZCrc32(const uint8_t* data, size_t length, uint32_t crc) {
  for (size_t i = 0; i < length; ++i) crc = ZCrc32Update(crc, data[i]);
  return crc;
}
