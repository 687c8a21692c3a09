// Code page 437 glyphs as Unicode: how the display's character bytes look on
// a Unicode terminal, and which byte a typed Unicode character stands for.
#pragma once

#include <cstdint>

// The glyph shown for a display byte (0x00 shows as a space, 0x01-0x1F and
// 0x7F as the PC's pictorial glyphs).
uint32_t Cp437ToUnicode(uint8_t ch);
// The display byte whose glyph is the code point; false when there is none.
// Code points below 0x80 map to themselves.
bool UnicodeToCp437(uint32_t codePoint, uint8_t* ch);
