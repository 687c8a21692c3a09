// Names of received files: the name taken from the sender's file
// information (kept inside the download directory), the squeeze for
// volumes that refuse long names, and new names for duplicates built from
// the user's pattern.
#pragma once

#include <cstdint>
#include <string>

// What a ZFILE information block announces.
struct ZFileInfo {
  std::string name;  // as sent, at most kZMaxNameLength characters
  long size = 0;
};
constexpr size_t kZMaxNameLength = 255;

// Reads the block's first `length` bytes, never more: the name is what
// comes before the first NUL (the rest of a longer name is dropped); the
// size is the run after that NUL up to a blank or NUL, each byte taken as a
// digit (value * 10 + byte - '0'), held between 0 and the largest long so
// that no run of bytes overflows it.  No NUL: the name alone, size 0.
ZFileInfo ZParseFileInfo(const uint8_t* info, int length);

// The sender's name reduced to a plain file name: everything up to the last
// ':' or '\' goes, then any directory part ('/', "..", a leading '/'); each
// control byte (below 0x20, and 0x7F) becomes '_', so that none reaches the
// screen, the usage log or the file system; a name that is empty, "." or
// ".." after that becomes "unnamed".
std::string ZReceivedFileName(const std::string& sent);

// True when the download directory takes a 16-character name with a blank
// (the probe file is created, closed and deleted); false on a FAT volume.
bool LongNamesAllowed(const std::string& dir);

// Squeezes a name into the 8.3 shape: position 8 becomes '.', blanks become
// '_', and the name ends three characters after its first '.'.
std::string FatSqueezeName(std::string name);

// One new name from the pattern (%f, %e, %w, %n, %%, with an optional
// one-digit width); *counter is the %n value, raised after each use up to
// 999.
std::string RenameByPattern(const std::string& pattern, const std::string& name, int* counter);

// Free bytes on the volume that holds dir (0 when unknown).
long long FreeDiskBytes(const std::string& dir);
