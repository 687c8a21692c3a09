// The line builder: collects what the remote system sends as text lines,
// independent of the screen.  Finished lines go to the scroll-back buffer and
// to the capture outputs.
#pragma once

#include <cstddef>
#include <cstdint>

struct LineBuilder {
  char text[82];  // the line being built, kept filled with spaces
  int16_t column = 0;
  int16_t length = 0;
  int16_t lastWasEmpty = 0;
  int32_t wrap = 0;
  LineBuilder();
};

extern LineBuilder gLineBuilder;

void LbPutChar(uint8_t ch);
// LbPutChar for each of count bytes, in one call.
void LbPutChars(const uint8_t* bytes, size_t count);
void LbCarriageReturn();
void LbSetColumn(int n);
void LbBack(int n);
void LbClear();
void LbPutString(const char* text);
void LbEndLine();
void LbWrapLine();
int LbColumn();
void LbSetWrap(int on);
// Back to an empty line and the state at start-up (tests, re-layout).
void LbReset();
