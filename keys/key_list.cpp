// Finding and reading KEYLIST.
#include "keys/key_list.h"


#include <cstdio>

#include "keys/keys_fatal.h"
#include "platform/file_names.h"

namespace {

constexpr const char* kKeyListName = "KEYLIST";

}  // namespace

std::string KeyListPath() {
  return FindDataFile(kKeyListName);
}

bool KeyListRead(std::vector<KeyListEntry>* entries) {
  entries->clear();
  std::string path = KeyListPath();
  // Both a file that is not found and one that cannot be opened give false, with entries left
  // empty.
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[256];
  // A line longer than 255 characters is read in pieces, and each piece is parsed as a line of its
  // own.
  while (std::fgets(line, sizeof line, f)) {
    char name[64];
    unsigned code = 0;
    // Lines without a name followed by a hexadecimal code, blank ones included, are skipped.
    if (std::sscanf(line, "%63s %x", name, &code) != 2) continue;
    // Only the low 16 bits of the parsed code are kept.
    entries->push_back({name, static_cast<uint16_t>(code)});
  }
  std::fclose(f);
  return true;
}

std::vector<KeyListEntry> KeyListReadOrExit() {
  std::vector<KeyListEntry> entries;
  if (!KeyListRead(&entries)) KeysFatalExit("Sorry: File KEYLIST could not be opened.\n\r");
  return entries;
}

std::string KeyListNameOf(uint16_t code) {
  // KEYLIST is read again on every call, and the first entry with the code wins.
  for (const KeyListEntry& e : KeyListReadOrExit())
    if (e.code == code) return e.name;
  return "";
}
