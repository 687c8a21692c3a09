// Case-blind lookup of the key subsystem's files.
#include "keys/owned_files.h"

#include <cctype>

#include "platform/file_names.h"

namespace {

// "/kr.mac" gives dir "/" and base "kr.mac"; "a/b" gives "a" and "b"; "kr.mac" gives an empty dir.
void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *base = path;
  } else {
    *dir = path.substr(0, slash == 0 ? 1 : slash);
    *base = path.substr(slash + 1);
  }
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Join(const std::string& dir, const std::string& base) {
  if (dir.empty()) return base;
  return dir == "/" ? "/" + base : dir + "/" + base;
}

}  // namespace

// The name as configured is tried first; only when no file matches is the upper-cased base looked
// up, which gives the name a new file is created under.
std::string KeysOwnedFilePath(const std::string& configured) {
  std::string dir, base;
  SplitPath(configured, &dir, &base);
  if (FileExistsNoCase(dir, base)) return FindFileNoCase(dir, base);
  return FindFileNoCase(dir, Upper(base));
}

std::string KeysOwnedFileWithExtension(const std::string& configured, const char* extension) {
  std::string dir, base;
  SplitPath(configured, &dir, &base);
  size_t dot = base.rfind('.');
  // Only the part after the last dot of the base is cut, so "KR.MAC" becomes "KR.MHF" and a name
  // without a dot simply gets the extension added.
  if (dot != std::string::npos) base.erase(dot);
  return KeysOwnedFilePath(Join(dir, base + extension));
}

bool KeysOwnedFileExists(const std::string& configured) {
  std::string dir, base;
  SplitPath(configured, &dir, &base);
  return FileExistsNoCase(dir, base);
}
