// Finding and reading KEYLIST.
#include "keys/key_list.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "keys/keys_fatal.h"
#include "platform/file_names.h"

namespace {

constexpr const char* kKeyListName = "KEYLIST";

std::string ExecutableDir() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string KeyListPath() {
  if (FileExistsNoCase("", kKeyListName)) return FindFileNoCase("", kKeyListName);
  std::vector<std::string> dirs;
  if (const char* data = std::getenv("KRTERM_DATA"); data && *data) dirs.push_back(data);
  std::string exe = ExecutableDir();
  if (!exe.empty()) {
    dirs.push_back(exe);
    dirs.push_back(exe + "/../share/kestrune");
  }
  for (const std::string& dir : dirs)
    if (FileExistsNoCase(dir, kKeyListName)) return FindFileNoCase(dir, kKeyListName);
  return "";
}

bool KeyListRead(std::vector<KeyListEntry>* entries) {
  entries->clear();
  std::string path = KeyListPath();
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    char name[64];
    unsigned code = 0;
    if (std::sscanf(line, "%63s %x", name, &code) != 2) continue;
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
  for (const KeyListEntry& e : KeyListReadOrExit())
    if (e.code == code) return e.name;
  return "";
}
