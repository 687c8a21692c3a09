// The phone book store: the native file, the slots and the marks.
#include "dialer/phone_book.h"

PhoneBook gPhoneBook;

const char* BookKindName(int kind) {
  switch (kind) {
    case kBookOldKr: return "OLD KR";
    case kBookPcPlusTd: return "PC+ TD";
    case kBookQmodem: return "Qmodem";
    case kBookBoyan: return "Boyan";
    case kBookProcomm: return "Procomm";
    case kBookQmodem50: return "Qmodem50";
    case kBookProcommPlus: return "Procomm+";
    case kBookNative: return "Kestrune";
    default: return "";
  }
}
