// Case-insensitive lookup of the program's own files.
#include "platform/file_names.h"

#include <dirent.h>
#include <unistd.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "kr_paths.h"

namespace {

// Empty means relative paths are left relative, that is, taken in the current directory.
std::string gOwnFilesDir;

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// An exact name is tried first with stat; otherwise the first entry in readdir order that equals
// name ignoring case wins, and an empty dir is scanned as ".".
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

// Where a relative directory of the program's own files is.
std::string Resolve(const std::string& dir) {
  // Absolute paths, and every path while no own-files directory is set, are used as given.
  if (gOwnFilesDir.empty() || (!dir.empty() && dir[0] == '/')) return dir;
  return dir.empty() ? gOwnFilesDir : Join(gOwnFilesDir, dir);
}

}  // namespace

void OwnFilesSetDir(const std::string& dir) { gOwnFilesDir = dir; }

const std::string& OwnFilesDir() { return gOwnFilesDir; }

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string where = Resolve(dir), found;
  if (FindEntry(where, name, &found)) return Join(where, found);
  // With no match, the path in the spelling the caller gave is returned, for creating the file.
  return Join(where, name);
}

bool FileExistsNoCase(const std::string& dir, const std::string& name) {
  std::string found;
  return FindEntry(Resolve(dir), name, &found);
}

std::string ExecutableDir() {
  char buffer[4096];
  // readlink does not terminate the string, so only the n bytes it reports are used.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  // A program at the root, as in "/krterm", gives "/" rather than an empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FindDataFile(const std::string& name) {
  // The empty dir resolves to the own-files directory, or to the current directory while none is
  // set.
  if (FileExistsNoCase("", name)) return FindFileNoCase("", name);
  std::vector<std::string> dirs;
  if (const char* data = std::getenv("KRTERM_DATA"); data && *data) dirs.push_back(data);
  std::string exe = ExecutableDir();
  if (!exe.empty()) {
    dirs.push_back(exe);
    dirs.push_back(exe + "/../share/krterm");
  }
  // The installed package's data directory, from the install prefix.
  dirs.push_back(KR_DATA_DIR);
  // The first directory holding a match wins; a relative $KRTERM_DATA is taken inside the
  // own-files directory by Resolve.
  for (const std::string& dir : dirs)
    if (FileExistsNoCase(dir, name)) return FindFileNoCase(dir, name);
  return "";
}
