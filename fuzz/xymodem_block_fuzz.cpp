// Fuzz target: received bytes through the X/Ymodem receiver's block reader,
// as a Ymodem batch or an Xmodem file meets them on the line (blocks,
// headers and the naming of announced files, the writes of accepted
// blocks), and through the header block's reader on its own.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/transfer/memory_link.h"
#include "transfer/xymodem.h"
#include "transfer/xymodem_block.h"

namespace {

// One directory for the whole run, emptied after each input.
const std::string& ReceiveDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/xymodem_fuzz.XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  XYParseHeader(data + 1, static_cast<int>(std::min<size_t>(size - 1, kXLongBlock)));
  // The first byte chooses the variant; the rest is the line.
  MemoryLink link(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string& dir = ReceiveDir();
  switch (data[0] % 3) {
    case 0:
      XYReceive(link, XYVariant::Ymodem, dir);
      break;
    case 1:
      XYReceive(link, XYVariant::XmodemCrc, dir + "/x");
      break;
    default:
      XYReceive(link, XYVariant::XmodemChecksum, dir + "/x");
      break;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
