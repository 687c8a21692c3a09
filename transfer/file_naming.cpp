// Received file names: the safe plain name, the FAT squeeze and the
// duplicate-renaming pattern.
#include "transfer/file_naming.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

ZFileInfo ZParseFileInfo(const uint8_t* info, int length) {
  ZFileInfo parsed;
  // A length of zero or below reads no byte: the name comes out empty and the size 0.
  const size_t end = length > 0 ? static_cast<size_t>(length) : 0;
  const void* found = std::memchr(info, 0, end);
  const size_t nul = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - info) : end;
  parsed.name.assign(reinterpret_cast<const char*>(info), std::min(nul, kZMaxNameLength));
  long size = 0;
  for (size_t i = nul + 1; i < end && info[i] != ' ' && info[i] != 0; ++i) {
    const long digit = info[i] - '0';
    // Only a digit above zero enters the limit test; a byte below '0' gives a negative digit that
    // lowers the sum, and max(0, …) keeps it from going below 0.
    if (size > (LONG_MAX - std::max(digit, 0L)) / 10)
      size = LONG_MAX;
    else
      size = std::max(0L, size * 10 + digit);
  }
  parsed.size = size;
  return parsed;
}

std::string ZReceivedFileName(const std::string& sent) {
  std::string name = sent;
  // The separators are cut in turn, each keeping what follows its last occurrence, so
  // "a:b\c/d.txt" ends as "d.txt".
  for (char separator : {':', '\\', '/'}) {
    size_t cut = name.rfind(separator);
    if (cut != std::string::npos) name.erase(0, cut + 1);
  }
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  if (name.empty() || name == "." || name == "..") name = "unnamed";
  return name;
}

bool LongNamesAllowed(const std::string& dir) {
  // dir is joined as it stands, so it must already end with its separator.
  std::string probe = dir + "Q S8715983271589";
  std::FILE* f = std::fopen(probe.c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

std::string FatSqueezeName(std::string name) {
  for (size_t i = 0; i < name.size(); ++i) {
    // Example: "LONGFILENAME.TXT" gets '.' at position 8 and is cut three characters later, giving
    // "LONGFILE.NAM"; "a b.text" becomes "a_b.tex".
    if (i == 8) name[i] = '.';
    if (name[i] == ' ') name[i] = '_';
    if (name[i] == '.') {
      if (name.size() > i + 4) name.resize(i + 4);
      break;
    }
  }
  return name;
}

std::string RenameByPattern(const std::string& pattern, const std::string& name, int* counter) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out.push_back(pattern[i]);
      continue;
    }
    // A '%', or a width digit, at the pattern's end stops the output there.
    if (++i >= pattern.size()) break;
    size_t width = std::string::npos;
    if (pattern[i] >= '0' && pattern[i] <= '9') {
      width = static_cast<size_t>(pattern[i] - '0');
      if (++i >= pattern.size()) break;
    }
    std::string field;
    switch (pattern[i]) {
      case 'f': field = base; break;
      case 'e': field = ext; break;
      case 'w': field = name; break;
      case 'n':
        field = std::to_string(*counter);
        // At 999 the counter stays put, so further duplicates all take 999.
        if (*counter < 999) ++*counter;
        break;
      case '%': field = "%"; break;
      default: break;
    }
    // With no width the whole field is taken. Example: "%f_%2n" with "report.txt" and counter 7
    // gives "report_7".
    out += field.substr(0, width);
  }
  return out;
}

long long FreeDiskBytes(const std::string& dir) {
  std::error_code error;
  std::filesystem::space_info info = std::filesystem::space(dir.empty() ? "." : dir, error);
  // A failed query also gives 0, the same as a full volume.
  return error ? 0 : static_cast<long long>(info.available);
}
