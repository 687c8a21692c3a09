// The file navigator: a full-screen picker with the directory tree of the
// drive on the left (built in the background) and the list of the current
// directory on the right.  It picks one file (file-name prompts), marks
// several (batch send lists) or picks a directory (changing directory).  The
// drive menu lists the drives and makes the chosen one's root current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/menu.h"

// Navigate flags.
constexpr int kNavChooseFiles = 1;  // Enter on a file ends the navigator with it
constexpr int kNavMarkFiles = 2;    // Space marks and unmarks files
constexpr int kNavTreeMode = 4;     // the tree has the focus; Enter in it ends the navigator

constexpr int32_t kNavDirectoryAttribute = 16;

struct NavFileEntry {
  int32_t marked;
  int64_t size;       // bytes
  int32_t attribute;  // kNavDirectoryAttribute for a directory
  char name[256];
};

// The directory shown on the right: ".." first, then the subdirectories in
// the order the file system returns them, then the files sorted by name.
struct NavFileList {
  std::vector<NavFileEntry> entries;
  int firstFile = 1;  // index of the first plain file
};

struct NavigatorState {
  // The drives' root paths.  The drive of a path is the longest root it lies
  // under; the system has the one drive "/".
  std::vector<std::string> drives{"/"};
};

extern NavigatorState gNavigator;

// Runs the navigator.  path: the directory to start in (a file name in it is
// dropped); when something is chosen it becomes the directory it was chosen
// in, a full path ending in '/'.  result receives, for a chosen file, every
// marked file (or the selected one when none is marked) as "dir/name" and a
// space each.  Returns 0 when a file (flag kNavChooseFiles) or, in tree mode,
// a directory was chosen; -1 after Escape (result empty, path unchanged).
int Navigate(std::string& path, int flags, std::string& result, const MenuColors& colors);

// Lists the drives in a menu and makes the chosen one's root the current
// directory.  Returns the index of the chosen drive in gNavigator.drives, -1
// after Escape.
int DriveMenu();

// The drive root a path belongs to.
std::string NavDriveOf(const std::string& path);
// A full, normalised directory path ending in '/': relative paths are taken
// from the current directory and a name that is not a directory is dropped.
std::string NavNormalizePath(const std::string& path);
// Reads dir (full path ending in '/') into list.
void NavReadList(const std::string& dir, NavFileList* list);
// The five-cell size column of an entry: "<DIR>", "%4dk", or "<  1k" under
// 1024 bytes.
std::string NavSizeText(const NavFileEntry& entry);
