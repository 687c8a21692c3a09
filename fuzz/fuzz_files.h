// What the file-loader fuzz targets share: one private directory, made once
// per run (in /dev/shm when there is one, so the crash-safe saves of the
// loaders stay fast), set as the program's own-files directory so that the
// loaders find their files there; and writing one input as a file in it.
// KR_FUZZ_FILES_DIR names a directory to use instead, which is kept (to look
// at the files a run leaves, or to make seeds from them).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file_names.h"

inline const std::string& FuzzFilesDir() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* dir = [] {
    if (const char* kept = std::getenv("KR_FUZZ_FILES_DIR"); kept && *kept) {
      OwnFilesSetDir(kept);
      return new std::string(kept);
    }
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kr-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzFilesDir(), ec);
    });
    OwnFilesSetDir(pattern);
    return new std::string(pattern);
  }();
  return *dir;
}

// The bytes as the whole file `name` of the directory, replacing what it held.
inline std::string FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = FuzzFilesDir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

inline void FuzzRemoveFile(const std::string& name) { std::remove((FuzzFilesDir() + "/" + name).c_str()); }
