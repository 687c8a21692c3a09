// The code page 437 glyph table and its reverse.
#include "platform/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t ch;
    uint32_t glyph;
  };
  const Case cases[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x1F, 0x25BC}, {'A', 'A'},     {0x7F, 0x2302}, {0x80, 0x00C7},
      {0xB1, 0x2592}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDA, 0x250C}, {0xDB, 0x2588},
      {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.glyph) << "byte " << int(c.ch);
}

// Every byte except NUL (shown as a space) comes back from its own glyph,
// which also proves no glyph appears twice in the table.
TEST(Cp437, ReverseOfEveryGlyph) {
  for (int ch = 1; ch < 256; ++ch) {
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(ch)), &back)) << ch;
    EXPECT_EQ(back, ch);
  }
  uint8_t ch = 0;
  EXPECT_FALSE(UnicodeToCp437(0x20AC, &ch));  // euro sign: no glyph
  EXPECT_TRUE(UnicodeToCp437(0x03B2, &ch));   // beta typed for the sharp s glyph
  EXPECT_EQ(ch, 0xE1);
}
