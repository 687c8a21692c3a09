// The plain-text upload loop and the ASCII upload.
#include "transfer/ascii_upload.h"

#include <cstdio>

#include "transfer/ascii_command.h"
#include "transfer/ascii_screen.h"
#include "transfer/owned_file.h"

namespace {

constexpr uint8_t kSub = 0x1A;
// The pause after each byte of the file, in which the remote side's answer
// is shown.
constexpr int kTurnMs = 20;

}  // namespace

void TextUploadRun(const std::string& command, AsciiLine& line, const TextUpload& upload) {
  std::string name = AsciiCommandFile(command, upload.marker);
  FilePtr file(name.empty() ? nullptr : std::fopen(name.c_str(), "rb"));
  if (!file) return;
  AsciiSplitScreen screen(upload.help);
  std::vector<AsciiSend> sends;
  while (!line.KeyWaiting()) {
    int c = std::fgetc(file.get());
    if (c == EOF) break;
    uint8_t byte = static_cast<uint8_t>(c);
    screen.ShowSent(byte);
    sends.clear();
    upload.convert(byte, &sends);
    for (const AsciiSend& s : sends) {
      line.Send(s.byte);
      line.Pause(s.pauseMs);
    }
    if (line.ByteWaiting()) screen.ShowReceived(line.ReadByte());
    line.Pause(kTurnMs);
  }
  if (line.KeyWaiting()) line.TakeKey();
  file.reset();
  // What the remote side still sends in answer, until it ends with SUB, goes
  // quiet or a key is pressed.
  int last = -1;
  while (last != kSub && !line.KeyWaiting()) {
    if (!line.ByteWaiting()) {
      line.Idle(upload.drainMs);
      if (!line.ByteWaiting()) break;
    }
    last = line.ReadByte();
    screen.ShowReceived(static_cast<uint8_t>(last));
  }
  screen.EnterSendWindow();
}

void AsciiUpload(const std::string& command, AsciiLine& line, const AsciiPacing& pacing) {
  bool atLineStart = true;
  TextUpload upload{"@ASCII",
                    "\xB1 Uploading ascii file \xB1 Press any key to stop                                \xB1",
                    [&](uint8_t byte, std::vector<AsciiSend>* out) {
                      AsciiConvertByte(byte, pacing, &atLineStart, out);
                    },
                    kTurnMs};
  TextUploadRun(command, line, upload);
}

void AsciiUpload(const std::string& command) {
  PortAsciiLine line;
  AsciiUpload(command, line, AsciiPacingFromConfig());
}
