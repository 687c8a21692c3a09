// Fuzz target: received bytes through the Zmodem header hunt and the data
// subpacket reader, as a receiver meets them on the line, and the name and
// size read from each file information subpacket.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/transfer/memory_link.h"
#include "transfer/file_naming.h"
#include "transfer/zmodem_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryLink link(std::string(reinterpret_cast<const char*>(data), size));
  ZFramer framer(link);
  framer.timeout = 1;
  uint8_t header[4];
  uint8_t buffer[1024];
  // Headers until the input runs out; the frames that carry data are
  // followed by their subpackets, as the receiver reads them.
  for (int frames = 0; frames < 4096 && link.next < link.input.size(); ++frames) {
    int type = framer.ReadHeader(header);
    if (type == ZDATA || type == ZFILE || type == ZSINIT || type == ZCOMMAND) {
      for (int packets = 0; packets < 64; ++packets) {
        int end = framer.ReadData(buffer, sizeof buffer);
        // A file's information is named as the receiver names it.
        if (type == ZFILE && end >= kGotFrameEnd) ZReceivedFileName(ZParseFileInfo(buffer, framer.received).name);
        if (end != kGotCrcG && end != kGotCrcQ) break;
      }
    }
  }
  return 0;
}
