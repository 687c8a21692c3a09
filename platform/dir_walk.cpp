// Directory reading by full path with opendir/readdir and stat.
#include "platform/dir_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Closes the directory stream when the reader leaves, whatever the path.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir) closedir(dir);
  }
};

bool IsDotOrDotDot(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

std::string Join(const std::string& dir, const char* name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

bool DirList(const std::string& dir, std::vector<DirListEntry>* out) {
  out->clear();
  DirCloser d{opendir(dir.c_str())};
  if (!d.dir) return false;
  while (dirent* e = readdir(d.dir)) {
    if (IsDotOrDotDot(e->d_name)) continue;
    DirListEntry entry;
    entry.name = e->d_name;
    // stat follows symbolic links, so a link to a directory is entered like
    // one; a dangling link shows as an empty file.
    struct stat st {};
    if (stat(Join(dir, e->d_name).c_str(), &st) == 0) {
      entry.directory = S_ISDIR(st.st_mode);
      if (!entry.directory) entry.size = static_cast<uint64_t>(st.st_size);
    }
    out->push_back(std::move(entry));
  }
  return true;
}

bool DirSubdirectories(const std::string& dir, const std::atomic<bool>& stop, std::vector<std::string>* out) {
  out->clear();
  DirCloser d{opendir(dir.c_str())};
  if (!d.dir) return false;
  while (true) {
    if (stop.load(std::memory_order_relaxed)) return false;
    dirent* e = readdir(d.dir);
    if (!e) break;
    if (e->d_name[0] == '.') continue;
    bool directory = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      directory = lstat(Join(dir, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (directory) out->push_back(e->d_name);
  }
  std::sort(out->begin(), out->end());
  return true;
}

bool DirIsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DirCurrent() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return "/";
  return buffer;
}

bool DirChange(const std::string& dir) { return chdir(dir.c_str()) == 0; }
