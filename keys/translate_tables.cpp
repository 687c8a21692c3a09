// The translate tables in memory and in the translate table file.
#include "keys/translate_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config.h"
#include "keys/keys_fatal.h"
#include "keys/owned_files.h"
#include "platform/file_save.h"
#include "screen/console.h"

uint16_t InXlate[256];
uint16_t OutXlate[256];

namespace {

// 256 entries of 2 bytes: 512 bytes per table.
constexpr size_t kHalfBytes = kXlateEntries * 2;

std::string ConfiguredXlateFile() {
  // The configured field need not hold a NUL, so the copy gets one extra zero byte to end the
  // string.
  char name[sizeof gConfig.Options.XlateFile + 1] = {};
  std::memcpy(name, gConfig.Options.XlateFile, sizeof gConfig.Options.XlateFile);
  return name[0] ? std::string(name) : std::string("KR.XLT");
}

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void EncodeTable(const uint16_t* table, uint8_t* out) {
  for (int i = 0; i < kXlateEntries; ++i) {
    out[2 * i] = static_cast<uint8_t>(table[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
  }
}

void FillIdentity(uint16_t* table) {
  for (int i = 0; i < kXlateEntries; ++i) table[i] = static_cast<uint16_t>(i);
}

}  // namespace

void XlateSetIdentity() {
  FillIdentity(InXlate);
  FillIdentity(OutXlate);
}

std::string XlateFilePath() { return KeysOwnedFilePath(ConfiguredXlateFile()); }

bool XlateCreateFile() {
  // An existing file is left as it is, whatever its size.
  if (KeysOwnedFileExists(ConfiguredXlateFile())) return true;
  std::string path = XlateFilePath();
  uint16_t identity[kXlateEntries];
  FillIdentity(identity);
  uint8_t both[2 * kHalfBytes];
  EncodeTable(identity, both);
  EncodeTable(identity, both + kHalfBytes);
  // Both halves are identity: 1,024 bytes in all.
  if (FileSaveWhole(path, both, sizeof both) == 0) return true;
  // A file that could be made but not filled (a full disk) ends the program;
  // one that cannot be made at all is reported and the tables stay identity.
  if (errno == ENOSPC || errno == EDQUOT || errno == EIO || errno == EFBIG)
    KeysFatalExit("Sorry: Could not write the translate table file.\n\r");
  ConPrint("Sorry: Could not open %s translate table file for writing.\n\r", path.c_str());
  return false;
}

void XlateLoadTable(int which, uint16_t* table) {
  // The identity comes first, so any entry a missing file or a short read does not supply keeps
  // its own value.
  FillIdentity(table);
  if (!XlateCreateFile()) return;
  FILE* f = std::fopen(XlateFilePath().c_str(), "rb");
  if (!f) return;
  uint8_t half[kHalfBytes];
  size_t got = 0;
  // If the seek fails, got stays 0 and the table stays identity.
  if (std::fseek(f, which == kXlateOutput ? kHalfBytes : 0, SEEK_SET) == 0) got = std::fread(half, 1, sizeof half, f);
  std::fclose(f);
  // A trailing odd byte is ignored: with 301 bytes read, only entries 0 to 149 are filled.
  for (size_t i = 0; i + 1 < got; i += 2) table[i / 2] = static_cast<uint16_t>(half[i] | (half[i + 1] << 8));
}

bool XlateSaveTable(const uint16_t* table, int which) {
  if (!XlateCreateFile()) return false;
  // The other half, and anything after the two, go back as they were; the
  // whole file is replaced in one step.
  std::string path = XlateFilePath();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A short file is padded with identity bytes, chosen by the position modulo 512; byte 600 gets
  // half[88], the low byte of entry 44, which is 44.
  if (bytes.size() < 2 * kHalfBytes) {
    uint16_t identity[kXlateEntries];
    FillIdentity(identity);
    uint8_t half[kHalfBytes];
    EncodeTable(identity, half);
    while (bytes.size() < 2 * kHalfBytes) bytes.push_back(static_cast<char>(half[bytes.size() % kHalfBytes]));
  }
  uint8_t half[kHalfBytes];
  EncodeTable(table, half);
  // Exactly 512 bytes are overwritten at the table's offset; anything past byte 1,024 is kept.
  bytes.replace(which == kXlateOutput ? kHalfBytes : 0, kHalfBytes, reinterpret_cast<const char*>(half), kHalfBytes);
  return FileSaveWhole(path, bytes) == 0;
}

void XlateLoadBoth() {
  XlateLoadTable(kXlateInput, InXlate);
  XlateLoadTable(kXlateOutput, OutXlate);
}

void XlateSetBackspaceIsDel(bool on) {
  // The whole in-memory output table is saved, not just entry 8, so any other change held in
  // OutXlate reaches the file as well.
  OutXlate[8] = on ? 127 : 8;
  XlateSaveTable(OutXlate, kXlateOutput);
}
