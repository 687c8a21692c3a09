// Case-insensitive lookup of the program's own files.
#include "platform/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool FindEntry(const std::string& dir, const std::string& name, std::string* found) {
  struct stat st;
  if (stat(Join(dir, name).c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string found;
  if (FindEntry(dir, name, &found)) return Join(dir, found);
  return Join(dir, name);
}

bool FileExistsNoCase(const std::string& dir, const std::string& name) {
  std::string found;
  return FindEntry(dir, name, &found);
}
