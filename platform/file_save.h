// The one way the program writes a file whole: the new contents go into a
// temporary file beside the old one, are flushed to the disk, and then take
// the old file's place with one rename.  A crash, a kill or a full disk at any
// moment leaves either the old file or the new one, never a mix.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes as the whole new contents of `path`.  An existing file
// keeps its permissions; one that may not be written (read-only) is left as it
// is and the save fails with EACCES.  Returns 0, or -1 with errno set, in
// which case the old file is untouched and no temporary file is left behind.
int FileSaveWhole(const std::string& path, const void* data, size_t size);
int FileSaveWhole(const std::string& path, const std::string& bytes);
