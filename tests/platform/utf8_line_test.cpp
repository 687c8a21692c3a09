// The UTF-8 line decoder (received text to code page 437 cells) and the
// encoder for typed characters.
#include "platform/utf8_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace {

const std::string R(1, static_cast<char>(kUtf8Replacement));
const std::string kWideCells = R + " ";

// Reinterprets the view's characters as bytes without copying; the pointer is valid only while the
// viewed storage lives, which holds here because each caller passes it straight to Decode.
const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Decodes in one call and flushes what is left held.
std::string DecodeAll(std::string_view in) {
  // A fresh decoder for each call, so bytes held from an earlier case can never leak into this
  // one.
  Utf8LineDecoder decoder;
  std::string out;
  decoder.Decode(Bytes(in), in.size(), &out);
  // Without Flush, a sequence cut off at the end of the input would stay held and produce nothing;
  // Flush turns it into one R, so "ab\xF0\x9F" gives "ab" + R.
  decoder.Flush(&out);
  return out;
}

// Formats each byte as two uppercase hex digits and a space, so a failing comparison prints
// upper-half bytes readably; buf fits those three characters plus the terminating NUL.
std::string Hex(std::string_view s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

// name labels a failing case, in is the raw UTF-8 fed to the decoder, and want is the expected
// cell bytes.
struct Case {
  const char* name;
  std::string_view in;
  std::string want;
};

// Checks every case in [first, last); EXPECT_EQ does not abort, so one mismatch still lets the
// remaining cases run and report.
void ExpectCases(const Case* first, const Case* last) {
  for (const Case* c = first; c != last; ++c)
    EXPECT_EQ(Hex(DecodeAll(c->in)), Hex(c->want)) << c->name;
}

// C0 controls and DEL, the bytes the emulation would act on rather than show as glyphs.
bool IsControl(uint8_t b) { return b < 0x20 || b == 0x7F; }

}  // namespace

// Characters that have a code page 437 glyph become that single byte, while ASCII, escape
// sequences and controls pass through unchanged.
TEST(Utf8Line, WellFormedTextBecomesCp437Glyphs) {
  const Case cases[] = {
      {"accents, line, shade", "Grüße ─ ▒", "Gr\x81\xE1" "e \xC4 \xB1"},
      {"light box", "┌─┐│└┘├┤┬┴┼", "\xDA\xC4\xBF\xB3\xC0\xD9\xC3\xB4\xC2\xC1\xC5"},
      {"double box", "╔═╗║╚╝╠╣╦╩╬", "\xC9\xCD\xBB\xBA\xC8\xBC\xCC\xB9\xCB\xCA\xCE"},
      {"mixed box", "╒╓╕╖╘╙╛╜╞╟╡╢╤╥╧╨╪╫", "\xD5\xD6\xB8\xB7\xD4\xD3\xBE\xBD\xC6\xC7\xB5\xB6\xD1\xD2\xCF\xD0\xD8\xD7"},
      {"blocks", "░▒▓█▄▌▐▀■", "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xFE"},
      {"Greek (beta and mu as the 437 look-alikes)", "αβΓπΣσμτΦΘΩδ∞φε",
       "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE"},
      {"Latin-1 letters and signs", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥ƒáíóúñÑ",
       "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94\x95\x96\x97"
       "\x98\x99\x9A\x9B\x9C\x9D\x9F\xA0\xA1\xA2\xA3\xA4\xA5"},
      {"symbols", "±≥≤÷≈°∙·√ⁿ²½¼«»¿¡", "\xF1\xF2\xF3\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xAB\xAC\xAE\xAF\xA8\xAD"},
      {"non-breaking space keeps its 437 byte", "a\u00A0b", "a\xFF" "b"},
      {"escape sequences and controls pass", "\x1b[1;31mé\x1b[0m\r\n\t\a", "\x1b[1;31m\x82\x1b[0m\r\n\t\a"},
      {"a four-byte character between ASCII", "x\U0001D400y", "x" + R + "y"},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

// Characters without a 437 glyph get a printable near glyph; a near glyph may be plain ASCII or
// another 437 byte.
TEST(Utf8Line, NearGlyphsForCharactersCp437Lacks) {
  const Case cases[] = {
      {"typographic quotes", "“a” ‘b’ „c‟ ‹d›", "\"a\" 'b' \"c\" <d>"},
      {"dashes and ellipsis", "a–b—c…", "a-b-c."},
      {"unusual spaces", "a\u2002b\u2009c\u202Fd", "a b c d"},
      {"rounded corners", "╭─╮╰─╯", "\xDA\xC4\xBF\xC0\xC4\xD9"},
      {"heavy box as double", "┏━┓┃┗┛┣╋┫┳┻", "\xC9\xCD\xBB\xBA\xC8\xBC\xCC\xCE\xB9\xCB\xCA"},
      {"heavy-light junctions", "┝┠┯┰┿╂┞", "\xC6\xC7\xD1\xD2\xD8\xD7\xC3"},
      {"dashed and half lines", "┄┅┆┇╴╷", "\xC4\xCD\xB3\xBA\xC4\xB3"},
      {"block eighths", "▁▂▆▉▏", "_\xDC\xDB\xDB\xB3"},
      {"Latin letters with other marks", "őčłŐČŁšžŠŽăşțøãÀÈ", "oclOCLszSZastoaAE"},
      {"Greek look-alikes", "ΑΒΟοςν", "ABOo\xE5v"},
      // Their 437 bytes are control codes (0x1B for the left arrow), which
      // the emulation would act on, so they get printable near glyphs.
      {"arrows and bullet", "←→↑↓•►◄▲▼", "<>^v\xF9><^v"},
      {"check marks", "✓✗", "\xFBx"},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

// Characters with neither a glyph nor a near glyph take one R, or R plus a space when they are
// wide; zero-width characters produce nothing.
TEST(Utf8Line, CellsOfOtherCharacters) {
  const Case cases[] = {
      {"Cyrillic: one replacement each", "Жд", R + R},
      {"PC symbols with only control-code bytes", "♥§¶♪", R + R + R + R},
      {"CJK: two cells each", "a中文b", "a" + kWideCells + kWideCells + "b"},
      {"Hangul and kana", "한カ", kWideCells + kWideCells},
      {"fullwidth Latin is wide, halfwidth kana is not", "Ａｱ", kWideCells + R},
      {"emoji of the emoji planes", "\U0001F600\U0001F680\U0001FA90", kWideCells + kWideCells + kWideCells},
      {"emoji of the symbol blocks", "✅⭐", kWideCells + kWideCells},
      {"combining mark", "e\u0301x", "ex"},
      {"zero-width space, joiner, BOM", "\uFEFFa\u200Bb\u200Dc", "abc"},
      {"variation selector", "\U0001F600\uFE0F.", kWideCells + "."},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

// Each maximal ill-formed subpart becomes one R. A byte that cannot continue the sequence ends it
// and is then decoded on its own, so ASCII or ESC after a truncation survives.
TEST(Utf8Line, IllFormedSequencesReplacedByMaximalSubpart) {
  const Case cases[] = {
      // The Unicode standard's example: a FFFD FFFD FFFD b FFFD c FFFD FFFD d.
      {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      {"overlong two-byte leads", "\xC0\xAF\xC1\xBF", R + R + R + R},
      {"overlong three-byte", "\xE0\x80\xAFz", R + R + R + "z"},
      {"overlong four-byte", "\xF0\x80\x80\xAFz", R + R + R + R + "z"},
      {"surrogate", "\xED\xA0\x80z", R + R + R + "z"},
      {"above 10FFFF", "\xF4\x90\x80\x80z", R + R + R + R + "z"},
      {"F5-FF leads", "\xF5\x80\xFF", R + R + R},
      {"lone continuation bytes", "a\x80\xBF" "b", "a" + R + R + "b"},
      {"truncated before ASCII", "\xE2\x94" "a\xF0\x9F\x98" "b\xC3" "c", R + "a" + R + "b" + R + "c"},
      {"truncated before a whole character", "\xE2\x94\xE2\x94\x80", R + "\xC4"},
      {"truncated before ESC", "\xE2\x1b[0m", R + "\x1b[0m"},
      {"highest well-formed edges", "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", R + R + R},
      {"truncated at the end, flushed", "ab\xF0\x9F", "ab" + R},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

// Trace: the first call emits "x" and holds the two bytes after it. The next call's continuation
// byte completes the character and yields its glyph before "y". After Flush has turned a held
// prefix into R, the following continuation bytes have no lead byte, so each becomes its own R.
TEST(Utf8Line, HeldSequenceWaitsForTheNextCallOrFlush) {
  Utf8LineDecoder decoder;
  std::string out;
  decoder.Decode(Bytes("x\xE2\x94"), 3, &out);
  EXPECT_EQ(out, "x");
  EXPECT_TRUE(decoder.Pending());
  decoder.Decode(Bytes("\x80y"), 2, &out);
  EXPECT_EQ(out, "x\xC4y");
  EXPECT_FALSE(decoder.Pending());

  decoder.Decode(Bytes("\xF0\x9F"), 2, &out);
  decoder.Flush(&out);
  EXPECT_EQ(out, "x\xC4y" + R);
  EXPECT_FALSE(decoder.Pending());
  decoder.Flush(&out);  // nothing held: nothing added
  decoder.Decode(Bytes("\x98\x80"), 2, &out);  // the rest after a flush is stray
  EXPECT_EQ(out, "x\xC4y" + R + R + R);
}

// Split anywhere, in two calls or byte by byte, the stream decodes as in one.
TEST(Utf8Line, SplitAtEveryPositionDecodesAsOneCall) {
  // The sample mixes whole characters, an escape sequence, ill-formed runs and a truncated tail,
  // so the cuts fall inside every kind of sequence.
  const std::string sample =
      "A\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80\xE4\xB8\xAD\x1b[0m\xF1\x80\x80\xE1\x80\xC2\x62\x80"
      "\xED\xA0\x80\xF4\x90\x80\x80\xCC\x81Z\xE2\x94";
  const std::string whole = DecodeAll(sample);
  // cut runs through sample.size() inclusive, so both an empty first call and an empty second call
  // are tested.
  for (size_t cut = 0; cut <= sample.size(); ++cut) {
    Utf8LineDecoder decoder;
    std::string out;
    decoder.Decode(Bytes(sample), cut, &out);
    decoder.Decode(Bytes(sample) + cut, sample.size() - cut, &out);
    decoder.Flush(&out);
    EXPECT_EQ(Hex(out), Hex(whole)) << "cut at " << cut;
  }
  Utf8LineDecoder decoder;
  std::string out;
  // Calls of one byte each force every multi-byte sequence to be held and resumed over several
  // calls.
  for (char c : sample) decoder.Decode(reinterpret_cast<const uint8_t*>(&c), 1, &out);
  decoder.Flush(&out);
  EXPECT_EQ(Hex(out), Hex(whole)) << "byte by byte";
}

// Random bytes in random pieces: every call returns, what is held is at most
// a sequence's first three bytes, no more cells come out than bytes went in,
// the control bytes come out exactly as they went in, and the pieces decode
// as the whole.
TEST(Utf8Line, RandomBytesAlwaysMakeProgress) {
  // A fixed seed makes every round reproducible when one fails.
  std::mt19937 rng(437);
  const std::string fragments[] = {"\xE2\x94\x80", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\xCC\x81",
                                   "\x80",         "\xC0",     "\xED\xA0",         "\xF4\x90",     "\x1b[m"};
  for (int round = 0; round < 300; ++round) {
    std::string in;
    size_t length = rng() % 2000;
    while (in.size() < length) {
      // Odd rounds use uniform random bytes; even rounds join whole, truncated and ill-formed
      // fragments, which produce more held sequences.
      if (round % 2)
        in += static_cast<char>(rng() & 0xFF);
      else
        in += fragments[rng() % std::size(fragments)];
    }
    Utf8LineDecoder decoder;
    std::string out;
    for (size_t at = 0; at < in.size();) {
      // A piece is 0 to 8 bytes, so empty calls are tested too; min keeps the last piece inside
      // the input.
      size_t piece = std::min<size_t>(in.size() - at, rng() % 9);
      size_t before = out.size();
      decoder.Decode(Bytes(in) + at, piece, &out);
      // One call may give one cell more than the bytes it took: if "\xE2\x94" is held and the next
      // piece is "a", that one byte yields R followed by "a".
      ASSERT_LE(out.size() - before, piece + 1);
      at += piece;
    }
    decoder.Flush(&out);
    ASSERT_FALSE(decoder.Pending());
    // Over the whole stream the output never outgrows the input, even though one input byte can
    // finish with two cells.
    EXPECT_LE(out.size(), in.size()) << "round " << round;
    std::string inControls, outControls;
    for (unsigned char c : in)
      if (IsControl(c)) inControls += static_cast<char>(c);
    for (unsigned char c : out)
      if (IsControl(c)) outControls += static_cast<char>(c);
    // Control bytes must come out in the same order and number as they went in; none may be
    // dropped or created.
    EXPECT_EQ(outControls, inControls) << "round " << round;
    EXPECT_EQ(Hex(out), Hex(DecodeAll(in))) << "round " << round;
  }
}

// Over every code point: the 437 glyph wherever one exists as a printable
// byte, never a control byte, and at most two cells.
TEST(Utf8Line, EveryCodePointAgreesWithCp437AndIsPrintable) {
  // Starts at 0x80 because ASCII passes through unchanged, and skips surrogates because they are
  // not scalar values Utf8AppendCodePoint can encode.
  for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    Utf8AppendCodePoint(cp, &utf8);
    std::string out = DecodeAll(utf8);
    ASSERT_LE(out.size(), 2u) << std::hex << cp;
    for (unsigned char c : out) ASSERT_FALSE(IsControl(c)) << std::hex << cp;
    uint8_t ch = 0;
    // Only a 437 byte that is printable has to come back exactly; a code point whose 437 byte is a
    // control code gets a near glyph or R instead, as with the arrows above.
    if (UnicodeToCp437(cp, &ch) && !IsControl(ch)) {
      ASSERT_EQ(out, std::string(1, static_cast<char>(ch))) << std::hex << cp;
    }
    std::string direct;
    // Utf8AppendCells on the code point must match decoding that code point's UTF-8, so both paths
    // use the same mapping.
    Utf8AppendCells(cp, &direct);
    ASSERT_EQ(direct, out) << std::hex << cp;
  }
}

// The cases sit on each side of every UTF-8 length boundary, from one byte up to four.
TEST(Utf8Line, CodePointEncoding) {
  const struct {
    uint32_t cp;
    std::string_view utf8;
  } cases[] = {
      {0x41, "A"},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},         {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out;
    Utf8AppendCodePoint(c.cp, &out);
    EXPECT_EQ(Hex(out), Hex(c.utf8)) << std::hex << c.cp;
  }
}

// Utf8EncodeCp437 goes the other way: upper-half bytes become their glyph's UTF-8, while ASCII and
// controls such as CR and ESC pass through unchanged.
TEST(Utf8Line, TypedCharactersEncodeAndRoundTrip) {
  std::string out;
  const uint8_t typed[] = {'G', 'r', 0x81, 0xE1, 'e', ' ', 0xC4, 0xFE, '\r', 0x1b};
  Utf8EncodeCp437(typed, sizeof typed, &out);
  EXPECT_EQ(out, "Grüße ─■\r\x1b");

  // Every upper-half byte goes out as its glyph's UTF-8 and decodes back.
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string utf8;
    Utf8EncodeCp437(static_cast<uint8_t>(b), &utf8);
    // A glyph below U+0800 takes two bytes and any other takes three; no upper-half glyph needs
    // four bytes.
    EXPECT_EQ(utf8.size(), Cp437ToUnicode(static_cast<uint8_t>(b)) < 0x800 ? 2u : 3u) << b;
    EXPECT_EQ(DecodeAll(utf8), std::string(1, static_cast<char>(b))) << b;
  }
  // Each lower-half byte, controls included, is sent as exactly that one byte.
  for (int b = 0; b < 0x80; ++b) {
    std::string one;
    Utf8EncodeCp437(static_cast<uint8_t>(b), &one);
    EXPECT_EQ(one, std::string(1, static_cast<char>(b)));
  }
}
