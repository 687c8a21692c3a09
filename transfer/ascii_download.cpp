// The ASCII download.
#include "transfer/ascii_download.h"

#include <cstdio>

#include "transfer/ascii_command.h"
#include "transfer/ascii_screen.h"
#include "transfer/owned_file.h"

namespace {

constexpr uint8_t kSub = 0x1A;
constexpr int kSpinMs = 10;
// The spinner shown while nothing arrives: 0xC4 is the horizontal line.
constexpr uint8_t kSpinner[] = {'|', '/', 0xC4, '\\'};

}  // namespace

void AsciiDownload(const std::string& command, AsciiLine& line) {
  // A receive entry's "@MESSAGE" command captures the same way.
  std::string name = AsciiCommandFile(command, command.find("@ASCII") != std::string::npos ? "@ASCII" : "@MESSAGE");
  FilePtr file(name.empty() ? nullptr : std::fopen(name.c_str(), "wb"));
  if (!file) return;
  AsciiScreenOpen("\xB1 Downloading ascii file \xB1 Press any key to stop                               \xB1");
  int last = -1;
  size_t spin = 0;
  while (!line.KeyWaiting() && last != kSub) {
    if (line.ByteWaiting()) {
      uint8_t byte = line.ReadByte();
      AsciiScreenShow(byte);
      std::fputc(byte, file.get());
      last = byte;
      continue;
    }
    AsciiScreenSpin(kSpinner[spin++ % sizeof kSpinner]);
    line.Idle(kSpinMs);
  }
}

void AsciiDownload(const std::string& command) {
  PortAsciiLine line;
  AsciiDownload(command, line);
}
