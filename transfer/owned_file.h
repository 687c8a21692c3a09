// A stdio file owned by a transfer: closed when its owner goes, also while a
// cancelled transfer unwinds.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
