// The ASCII download: received bytes go to the screen as they are and into
// a file, until a key is pressed or the end-of-file character (SUB) has
// arrived.
#pragma once

#include <string>

#include "transfer/ascii_line.h"

// The text after "@ASCII" and its blank names the file to write.  A file
// that cannot be created ends it at once, without a message.  The key that
// stops it stays waiting for the terminal.
void AsciiDownload(const std::string& command, AsciiLine& line);
// Over the port driver and the key queue.
void AsciiDownload(const std::string& command);
