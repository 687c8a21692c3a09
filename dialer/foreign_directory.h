// Dialing directories of other communications programs used as the phone
// book: each foreign record is read into a PhoneEntry, and changed entries
// are written back into the foreign file in its own layout, leaving every
// byte that no mapped field covers as it was.  Telix directories are instead
// converted once into a new native book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialer/phone_book.h"

// The kind a file of this size is (the size table), 0 when unknown.
int BookKindFromSize(uint64_t size);

// Reads a foreign file's bytes into the book's slots and dialing codes
// (QMODEM.PRE beside bookPath for the Qmodem kinds).  Fields the format does
// not carry keep what the slot held.  Sets lastSlot.  Returns kind.
int ForeignLoad(int kind, const std::vector<uint8_t>& file, const std::string& bookPath, PhoneBook& book);

// The foreign file's new bytes: the dialing codes and every slot whose
// changed flag is 1 written into their records (flags cleared); QMODEM.PRE is
// rewritten for the Qmodem kinds.
std::vector<uint8_t> ForeignSave(int kind, std::vector<uint8_t> file, const std::string& bookPath, PhoneBook& book);

// Telix: fills the cleared book's slots from the 86-byte records behind the
// 64-byte header, until the file ends or 200 slots are full.  Returns the
// number of records taken.
int TelixConvert(const std::vector<uint8_t>& file, PhoneBook& book);
