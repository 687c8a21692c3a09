// What one byte of a text file becomes on the line in the two plain-text
// uploads: the ASCII upload's line-end conversions and pacing, and the
// message upload's line breaking for the message editors of remote systems.
// Pure logic: bytes in, the bytes to send with the pause after each out.
#pragma once

#include <cstdint>
#include <vector>

// The ASCII upload's settings (taken from the transfer options).
struct AsciiPacing {
  int charMs = 20;  // after each character
  int lineMs = 25;  // after each line end
  bool stripLf = true, stripCr = false;
  bool crToCrLf = false, lfToCrLf = false;
  bool expandBlankLines = true;  // an empty line goes out as a blank and its line end
};

AsciiPacing AsciiPacingFromConfig();

// One byte to send and the pause that follows it, in milliseconds.
struct AsciiSend {
  uint8_t byte;
  int pauseMs;
  bool operator==(const AsciiSend&) const = default;
};

// The ASCII upload: appends to `out` what the file's byte becomes.
// `atLineStart` is true before the first byte and after each line end sent.
void AsciiConvertByte(uint8_t byte, const AsciiPacing& pacing, bool* atLineStart, std::vector<AsciiSend>* out);

// The message upload's pause after each byte of the file.
constexpr int kMessageByteMs = 20;
// The column at which a message line is broken with a hyphen.
constexpr int kMessageBreakColumn = 70;

// The message upload: appends to `out` what the file's byte becomes: a
// line that reaches the break column first gets a hyphen and CR (sent
// without a pause); the byte itself follows with kMessageByteMs, except VT,
// which is never sent.  `column` counts the bytes of the current line.
void MessageConvertByte(uint8_t byte, int* column, std::vector<AsciiSend>* out);
