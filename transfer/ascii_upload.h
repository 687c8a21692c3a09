// The ASCII upload and the message upload: a text file typed to the remote
// side on the split screen, what is sent shown in the send window and what
// comes back in the receive window, until the file ends or a key is
// pressed (the key is taken).  The ASCII upload paces and converts line
// ends as the transfer options say; the message upload breaks long lines
// for the message editors of remote systems.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transfer/ascii_convert.h"
#include "transfer/ascii_line.h"

// The text after "@ASCII" (or "@MESSAGE") and its blank names the file to
// read.  A file that cannot be opened ends it at once, without a message.
void AsciiUpload(const std::string& command, AsciiLine& line, const AsciiPacing& pacing);
void MessageUpload(const std::string& command, AsciiLine& line);
// Over the port driver and the key queue, with the transfer options.
void AsciiUpload(const std::string& command);
void MessageUpload(const std::string& command);

// What both uploads share.  `convert` appends what a byte of the file
// becomes; `drainMs` is the pause while the last received bytes are shown.
struct TextUpload {
  const char* marker;
  const char* help;
  std::function<void(uint8_t byte, std::vector<AsciiSend>* out)> convert;
  int drainMs;
};
void TextUploadRun(const std::string& command, AsciiLine& line, const TextUpload& upload);
