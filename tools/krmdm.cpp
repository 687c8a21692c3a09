// krmdm: builds the modem database KR.MDM from its text source
// (data/modems.txt), entry by entry in the order of the source.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_save.h"
#include "setup/modem_database.h"
#include "setup/modem_source.h"

namespace {

void Usage() {
  std::printf(
      "Usage: krmdm SOURCE OUTPUT\n"
      "\n"
      "Builds the modem database OUTPUT (KR.MDM) from the text SOURCE, one\n"
      "modem per block of \"key value\" lines (see data/modems.txt for the\n"
      "format).  A value that does not fit its field is refused with the line\n"
      "it stands on, and nothing is written.\n");
}

// Reads the whole file in 8 KiB pieces, appending each to text; it fails if the file cannot be
// opened or a read error occurred, and main then prints errno.
bool ReadText(const char* path, std::string* text) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // --help is recognised only as the sole argument; any other count but two arguments prints the
  // usage and exits with 2.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage();
    return 0;
  }
  if (argc != 3) {
    Usage();
    return 2;
  }
  std::string text;
  if (!ReadText(argv[1], &text)) {
    std::fprintf(stderr, "krmdm: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::vector<ModemEntry> entries;
  std::string error;
  // A source the parser refuses is reported with its error text, before any output exists.
  if (!ModemSourceParse(text, &entries, &error)) {
    std::fprintf(stderr, "krmdm: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Each entry's encoding is appended to one image in the order of the source, and the file is
  // written only after every entry has encoded, so a refused value leaves OUTPUT untouched.
  std::string image;
  for (const ModemEntry& entry : entries) {
    std::string badField;
    if (!ModemEntryEncode(entry, &image, &badField)) {
      // The parser already holds every value to its field; this is a guard.
      std::fprintf(stderr, "krmdm: %s: modem \"%s\": %s does not fit its field\n", argv[1], entry.name.c_str(),
                   badField.c_str());
      return 1;
    }
  }
  // The image is written whole in one call; a nonzero result is a failure, reported with errno.
  if (FileSaveWhole(argv[2], image) != 0) {
    std::fprintf(stderr, "krmdm: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  return 0;
}
