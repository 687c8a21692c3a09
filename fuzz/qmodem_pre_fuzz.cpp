// Fuzz target: arbitrary bytes as QMODEM.PRE, the dialing codes beside a
// Qmodem directory (the directories themselves are fuzzed by phone_book_fuzz).
// The first byte picks the Qmodem layout.  A load must leave every code
// terminated and equal to its line of the file cut to the code's room; a
// save with a changed code must rewrite the file so that the next load gives
// the book's codes back (but for a code ending in CR, which reads as part of
// the line end).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "dialer/foreign_directory.h"
#include "dialer/phone_book.h"
#include "fuzz/fuzz_files.h"

namespace {

PhoneBook gBook;

bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  return true;
}

std::string Code(const PhoneBook& book, int i) {
  const char* field = reinterpret_cast<const char*>(book.header) + i * kDialCodeSize;
  if (!std::memchr(field, 0, kDialCodeSize)) __builtin_trap();
  return field;
}

// The file's first ten lines as the codes should read them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < kDialCodeCount && at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, kDialCodeSize - 1));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  if (size == 0) return 0;
  int kind = data[0] % 2 ? kBookQmodem50 : kBookQmodem;
  std::vector<uint8_t> image(kind == kBookQmodem ? 23600 : 23800, 0);
  ++data;
  --size;
  FuzzWriteFile("QMODEM.PRE", data, size);
  std::string bookPath = FuzzFilesDir() + "/QMODEM.FON";

  BookClearStore(gBook);
  if (ForeignLoad(kind, image, bookPath, gBook) != kind) __builtin_trap();
  std::vector<std::string> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < kDialCodeCount; ++i) {
    std::string code = Code(gBook, i);
    // A code is text up to its first NUL, like every text of the book.
    std::string line = i < static_cast<int>(lines.size()) ? lines[i] : "";
    if (code != line.substr(0, line.find('\0')) && i < static_cast<int>(lines.size())) __builtin_trap();
  }

  std::memcpy(gBook.header, "ATDT9,", 7);
  std::vector<std::string> before;
  for (int i = 0; i < kDialCodeCount; ++i) before.push_back(Code(gBook, i));
  ForeignSave(kind, image, bookPath, gBook);
  BookClearStore(gBook);
  ForeignLoad(kind, image, bookPath, gBook);
  // A code ending in CR cannot come back: the file's CR LF line end takes it.
  for (int i = 0; i < kDialCodeCount; ++i)
    if (Code(gBook, i) != before[i] && (before[i].empty() || before[i].back() != '\r')) __builtin_trap();
  return 0;
}
