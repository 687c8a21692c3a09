// The translate tables in memory and in the translate table file.
#include "keys/translate_tables.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "keys/keys_fatal.h"
#include "keys/owned_files.h"
#include "screen/console.h"

uint16_t InXlate[256];
uint16_t OutXlate[256];

namespace {

constexpr long kHalfBytes = kXlateEntries * 2;

std::string ConfiguredXlateFile() {
  char name[sizeof gConfig.Options.XlateFile + 1] = {};
  std::memcpy(name, gConfig.Options.XlateFile, sizeof gConfig.Options.XlateFile);
  return name[0] ? std::string(name) : std::string("KR.XLT");
}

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
  if (KeysOwnedFileExists(ConfiguredXlateFile())) return true;
  std::string path = XlateFilePath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    ConPrint("Sorry: Could not open %s translate table file for writing.\n\r", path.c_str());
    return false;
  }
  uint16_t identity[kXlateEntries];
  FillIdentity(identity);
  uint8_t half[kHalfBytes];
  EncodeTable(identity, half);
  bool ok = std::fwrite(half, 1, sizeof half, f) == sizeof half && std::fwrite(half, 1, sizeof half, f) == sizeof half;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) KeysFatalExit("Sorry: Could not write the translate table file.\n\r");
  return true;
}

void XlateLoadTable(int which, uint16_t* table) {
  FillIdentity(table);
  if (!XlateCreateFile()) return;
  FILE* f = std::fopen(XlateFilePath().c_str(), "rb");
  if (!f) return;
  uint8_t half[kHalfBytes];
  size_t got = 0;
  if (std::fseek(f, which == kXlateOutput ? kHalfBytes : 0, SEEK_SET) == 0) got = std::fread(half, 1, sizeof half, f);
  std::fclose(f);
  for (size_t i = 0; i + 1 < got; i += 2) table[i / 2] = static_cast<uint16_t>(half[i] | (half[i + 1] << 8));
}

bool XlateSaveTable(const uint16_t* table, int which) {
  if (!XlateCreateFile()) return false;
  FILE* f = std::fopen(XlateFilePath().c_str(), "r+b");
  if (!f) return false;
  uint8_t half[kHalfBytes];
  EncodeTable(table, half);
  bool ok = std::fseek(f, which == kXlateOutput ? kHalfBytes : 0, SEEK_SET) == 0 &&
            std::fwrite(half, 1, sizeof half, f) == sizeof half;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

void XlateLoadBoth() {
  XlateLoadTable(kXlateInput, InXlate);
  XlateLoadTable(kXlateOutput, OutXlate);
}

void XlateSetBackspaceIsDel(bool on) {
  OutXlate[8] = on ? 127 : 8;
  XlateSaveTable(OutXlate, kXlateOutput);
}
