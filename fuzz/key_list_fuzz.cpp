// Fuzz target: arbitrary bytes as KEYLIST, the list of key names and codes a
// new macro file is made from.  Every entry read must have a name without
// blanks that fits a name buffer; each code's name must be the first entry
// with that code; and a new macro file made from the list (key set from the
// input's length) must hold one record per entry in list order, the records
// past the 150th kept as extra bytes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fuzz/fuzz_files.h"
#include "keys/key_list.h"
#include "keys/key_sets.h"
#include "keys/macro_file.h"

namespace {

bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  FuzzWriteFile("KEYLIST", data, size);
  std::vector<KeyListEntry> entries;
  if (!KeyListRead(&entries)) __builtin_trap();
  for (const KeyListEntry& e : entries) {
    if (e.name.empty() || e.name.size() > 63) __builtin_trap();
    for (char c : e.name)
      if (std::isspace(static_cast<unsigned char>(c))) __builtin_trap();
  }
  for (size_t i = 0; i < entries.size() && i < 40; ++i) {
    size_t first = 0;
    while (entries[first].code != entries[i].code) ++first;
    if (KeyListNameOf(entries[i].code) != entries[first].name) __builtin_trap();
  }

  FuzzRemoveFile("KR.MAC");
  gMacros = MacroState{};
  MacroNewFile(static_cast<int>(size % kKeySetCount));
  size_t kept = entries.size() < kMacroMax ? entries.size() : kMacroMax;
  if (static_cast<size_t>(gMacros.count) != kept) __builtin_trap();
  if (gMacros.extra.size() != (entries.size() - kept) * sizeof(MacroRecord)) __builtin_trap();
  for (size_t i = 0; i < kept; ++i) {
    const MacroRecord& r = gMacros.records[i];
    if (r.KeyCode != entries[i].code || entries[i].name.compare(0, sizeof r.KeyName - 1, r.KeyName) != 0)
      __builtin_trap();
  }
  return 0;
}
