// Directory reading for the file navigator and the directory-tree walk: every
// call works on full paths and never changes the process's current directory,
// which other threads rely on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct DirListEntry {
  std::string name;
  bool directory = false;  // a directory, or a symbolic link to one
  uint64_t size = 0;       // bytes, for plain files
};

// Reads the entries of dir in the order the file system returns them, "." and
// ".." left out.  False when the directory cannot be opened.
bool DirList(const std::string& dir, std::vector<DirListEntry>* out);

// The subdirectories of dir a tree walk may enter: real directories only (no
// symbolic links, so a walk cannot loop), names starting with '.' skipped,
// sorted by name.  The stop flag is checked before every entry; false when the
// directory cannot be read or the flag was raised.
bool DirSubdirectories(const std::string& dir, const std::atomic<bool>& stop, std::vector<std::string>* out);

bool DirIsDirectory(const std::string& path);
// The process's current directory ("/" when it cannot be read).
std::string DirCurrent();
// Makes dir the current directory; false on failure.
bool DirChange(const std::string& dir);
