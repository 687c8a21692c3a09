// Fuzz target: arbitrary bytes as the translate table file KR.XLT (any
// length: entries a short file cannot supply are the identity).  Both tables
// are loaded; then the backspace setting writes the output half back.  The
// input half and every byte past the two halves must survive that save
// unchanged, and loading again must give the same tables with only the
// backspace entry changed (and an input entry the file held only one byte
// of now read with that byte).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_files.h"
#include "keys/translate_tables.h"

namespace {

bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  return true;
}

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  std::string path = FuzzWriteFile("KR.XLT", data, size);
  XlateLoadBoth();
  uint16_t in[kXlateEntries], out[kXlateEntries];
  std::memcpy(in, InXlate, sizeof in);
  std::memcpy(out, OutXlate, sizeof out);

  bool del = size % 2 == 0;
  XlateSetBackspaceIsDel(del);
  std::string saved = ReadBack(path);
  constexpr size_t kHalf = kXlateEntries * 2;
  if (saved.size() != (size > 2 * kHalf ? size : 2 * kHalf)) __builtin_trap();
  if (std::memcmp(saved.data(), data, size < kHalf ? size : kHalf) != 0) __builtin_trap();
  if (size > 2 * kHalf && std::memcmp(saved.data() + 2 * kHalf, data + 2 * kHalf, size - 2 * kHalf) != 0)
    __builtin_trap();

  XlateLoadBoth();
  out[8] = del ? 127 : 8;
  // A file cut inside an input entry: that entry read as the identity, and
  // the save keeps its one byte, so the entry now reads with the byte.
  if (size < kHalf && size % 2 == 1) in[size / 2] = InXlate[size / 2];
  if (std::memcmp(in, InXlate, sizeof in) != 0 || std::memcmp(out, OutXlate, sizeof out) != 0) __builtin_trap();
  return 0;
}
