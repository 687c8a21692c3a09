// Line builder operations and the ending of lines.
#include "capture/line_builder.h"

#include <cstring>

#include "capture/capture_output.h"
#include "capture/scrollback.h"

LineBuilder gLineBuilder;

LineBuilder::LineBuilder() {
  std::memset(text, ' ', 80);
  text[80] = text[81] = '\0';
}

namespace {

LineBuilder& lb = gLineBuilder;

void EndLine(bool lineFeed) {
  bool empty = lb.length == 0;
  if (empty && lb.lastWasEmpty) return;  // runs of empty lines collapse into one
  lb.lastWasEmpty = empty;
  char line[81];
  std::memcpy(line, lb.text, static_cast<size_t>(lb.length));
  line[lb.length] = '\0';
  // The builder is empty before the line goes on to the scroll-back and the
  // capture outputs.
  lb.column = 0;
  lb.length = 0;
  std::memset(lb.text, ' ', 80);
  ScrollbackAdd(line);
  if (lineFeed) CaptureOutputLineEnd();
}

void Store(uint8_t ch, bool fromString) {
  if (lb.column >= 80) {
    if (lb.wrap) {
      EndLine(false);
      if (fromString) return;
    } else {
      // Without wrap the character is lost; a single character leaves the
      // column at 79 so the next one lands in the last position.
      lb.column = fromString ? 80 : 79;
      return;
    }
  }
  lb.text[lb.column++] = static_cast<char>(ch);
  if (lb.column > lb.length) lb.length = lb.column;
}

}  // namespace

void LbPutChar(uint8_t ch) {
  if (ch == 0) return;
  Store(ch, false);
}

void LbPutChars(const uint8_t* bytes, size_t count) {
  // The same as LbPutChar for each byte; the length is brought up to the
  // column once per run instead of once per byte.
  for (size_t i = 0; i < count; ++i) {
    uint8_t ch = bytes[i];
    if (ch == 0) continue;
    if (lb.column >= 80) {
      if (lb.column > lb.length) lb.length = lb.column;
      Store(ch, false);
      continue;
    }
    lb.text[lb.column++] = static_cast<char>(ch);
  }
  if (lb.column > lb.length) lb.length = lb.column;
}

void LbCarriageReturn() { lb.column = 0; }

void LbSetColumn(int n) {
  if (n < 0) n = 0;
  if (n > 80) n = 80;
  lb.column = static_cast<int16_t>(n);
  if (n > lb.length) lb.length = static_cast<int16_t>(n);
}

void LbBack(int n) {
  int c = lb.column - n;
  lb.column = static_cast<int16_t>(c < 0 ? 0 : c);
}

void LbClear() {
  lb.column = 0;
  lb.length = 0;
}

void LbPutString(const char* text) {
  for (; *text; ++text) Store(static_cast<uint8_t>(*text), true);
}

void LbEndLine() { EndLine(true); }

void LbWrapLine() { EndLine(false); }

int LbColumn() { return lb.column + 1; }

void LbSetWrap(int on) { lb.wrap = on; }

void LbReset() {
  lb.column = 0;
  lb.length = 0;
  lb.lastWasEmpty = 0;
  std::memset(lb.text, ' ', 80);
}
