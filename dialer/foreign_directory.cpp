// Dialing directories of other programs (in progress).
#include "dialer/foreign_directory.h"

int BookKindFromSize(uint64_t size) {
  switch (size) {
    case 6150: return kBookProcomm;
    case 14000: return kBookBoyan;
    case 15050: return kBookPcPlusTd;
    case 20920: return kBookOldKr;
    case 23050: return kBookProcommPlus;
    case 23600: return kBookQmodem;
    case 23800: return kBookQmodem50;
    case 43920: return kBookNative;
    default: break;
  }
  if (size >= 64 && (size - 64) % 86 == 0) return kBookTelix;
  return kBookUnknown;
}

int ForeignLoad(int, const std::vector<uint8_t>&, const std::string&, PhoneBook&) { return kBookUnknown; }

std::vector<uint8_t> ForeignSave(int, std::vector<uint8_t> file, const std::string&, PhoneBook&) { return file; }

int TelixConvert(const std::vector<uint8_t>&, PhoneBook&) { return 0; }
