// UTF-8 on the line: received UTF-8 decoded to the display's code page 437
// character bytes, and typed code page 437 characters sent as UTF-8.
//
// Every received character takes the cells a terminal would give it: one
// cell for most characters (its code page 437 glyph, a near glyph, or the
// replacement), two for East Asian wide characters and emoji (the
// replacement and a space), none for combining marks and other zero-width
// characters.  Bytes below 0x80 pass unchanged, so control codes and escape
// sequences reach the emulation as they came; a decoded character never
// becomes a control byte (code page 437's pictorial glyphs for 0x01-0x1F and
// 0x7F are shown by near glyphs or the replacement instead).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The cell shown for a character without a code page 437 glyph or near glyph
// and for each ill-formed piece of the stream: 0xFE, the small black square.
// It is a printable glyph that stands out in text, unlike '?', which is
// common in real text and would hide the loss.
inline constexpr uint8_t kUtf8Replacement = 0xFE;

// A streaming decoder for one line's received bytes; owned by one thread.
// Ill-formed input is replaced piece by piece as the Unicode standard
// recommends (each maximal subpart of an ill-formed sequence becomes one
// replacement), so a bad byte never swallows the good bytes after it.
class Utf8LineDecoder {
 public:
  Utf8LineDecoder();

  // Appends the display bytes for in[0..n) to *out.  A sequence cut off at
  // the end of `in` (at most 3 bytes) is held and finished by the next call.
  // No more cells come out than bytes went in, counting the held ones, so
  // one call appends at most n + 1 bytes (a held sequence's replacement, or
  // a wide character finished by one byte).
  void Decode(const uint8_t* in, size_t n, std::string* out);
  // Ends a held, unfinished sequence with one replacement (for when the line
  // goes quiet or closes); does nothing when nothing is held.
  void Flush(std::string* out);
  // Whether an unfinished sequence is held.
  bool Pending() const { return need_ != 0; }

 private:
  char* DecodeBlock(const uint8_t* p, const uint8_t* end, char* dst);
  bool Start(uint8_t lead);
  const uint8_t* Continue(const uint8_t* p, const uint8_t* end, char** dst);

  const uint8_t* cells_;  // the shared lookup for code points below 0x3000
  uint32_t codePoint_ = 0;
  uint8_t need_ = 0;  // continuation bytes still to come
  uint8_t low_ = 0x80;
  uint8_t high_ = 0xBF;  // the range the next continuation byte must be in
};

// Appends the cells a code point takes on the display (see above).
void Utf8AppendCells(uint32_t codePoint, std::string* out);

// Appends the UTF-8 encoding of a code point (at most 0x10FFFF).
void Utf8AppendCodePoint(uint32_t codePoint, std::string* out);

// Typed characters: bytes below 0x80 unchanged, 0x80-0xFF as the UTF-8 of
// their code page 437 glyph.
void Utf8EncodeCp437(uint8_t ch, std::string* out);
void Utf8EncodeCp437(const uint8_t* in, size_t n, std::string* out);
