// The message upload: a prepared message typed into a remote system's
// message editor, with lines longer than the editor takes broken by a
// hyphen.
#include "transfer/ascii_upload.h"

namespace {

// The pause while the remote side's last answer is shown.
constexpr int kMessageDrainMs = 10;

}  // namespace

void MessageUpload(const std::string& command, AsciiLine& line) {
  int column = 0;
  TextUpload upload{"@MESSAGE",
                    "\xB1 Uploading message \xB1 Press any key to stop                                   \xB1",
                    [&](uint8_t byte, std::vector<AsciiSend>* out) { MessageConvertByte(byte, &column, out); },
                    kMessageDrainMs};
  TextUploadRun(command, line, upload);
}

void MessageUpload(const std::string& command) {
  PortAsciiLine line;
  MessageUpload(command, line);
}
