// The ANSI sequence collector: takes received bytes one at a time and says
// what each one means (text, part of a sequence, the end of a sequence).  It
// knows nothing of the screen; the ANSI, OS2You and Avatar emulations act on
// what it reports.  Numbers are read out of the collected sequence by the
// helpers below.
#pragma once

#include <cstdint>

// The sequence buffer holds the bytes from the ESC on plus a closing NUL.
constexpr int kAnsiSequenceSize = 30;
constexpr int kAnsiMaxStored = kAnsiSequenceSize - 1;
static_assert(kAnsiMaxStored >= 3, "room for ESC [ and a final byte");

// Parameters are clamped to this magnitude so cursor arithmetic cannot
// overflow, whatever digits arrive.
constexpr int32_t kAnsiParameterLimit = 99999;

enum class AnsiParserState : uint8_t {
  Text,        // not in a sequence: bytes are text for the emulation
  Collecting,  // an ESC arrived: bytes are stored until an ending byte
  Discarding,  // the sequence outgrew the buffer: bytes are dropped until an ending byte
};

enum class AnsiAction : uint8_t {
  Text,      // show the translated byte as text
  Collect,   // byte stored (or dropped) inside a sequence; nothing to do yet
  Dispatch,  // an ESC [ sequence ended: act on final byte (or show it)
  Ignore,    // a sequence not introduced by ESC [ ended: nothing happens
  Drop,      // an over-long sequence ended: nothing happens
};

struct AnsiParser {
  AnsiParserState state = AnsiParserState::Text;
  int32_t length = 0;  // bytes stored in sequence
  char sequence[kAnsiSequenceSize] = {};
};

// True for the bytes that end a sequence: letters, space, TAB LF VT FF CR.
bool AnsiIsEndingByte(uint8_t b);

// Feeds one raw byte.  After Dispatch the sequence (NUL-terminated) and its
// final byte stay readable until the next byte is fed.
AnsiAction AnsiParserFeed(AnsiParser& parser, uint8_t raw);
void AnsiParserReset(AnsiParser& parser);
inline bool AnsiParserBusy(const AnsiParser& parser) { return parser.state != AnsiParserState::Text; }

// Accessors for a dispatched ESC [ ... final sequence.
inline char AnsiFinal(const AnsiParser& p) { return p.sequence[p.length - 1]; }
// The byte before the final one (the final's index is at least 2).
inline char AnsiBeforeFinal(const AnsiParser& p) { return p.sequence[p.length - 2]; }
// The number right after ESC [ (empty or non-numeric: 0).
int32_t AnsiFirstNumber(const AnsiParser& p);
// The number after the last ';' (none: 0).
int32_t AnsiLastNumber(const AnsiParser& p);
// The selector of J and K: the byte before the final when there is one
// beyond ESC [ itself; '1' gives 1, '2' gives 2, anything else 0.
int AnsiSelector(const AnsiParser& p);
// Calls fn with the first number and then the number after each ';'.
template <typename Fn>
void AnsiForEachNumber(const AnsiParser& p, Fn fn);

// The string-to-number reading used for every parameter: optional sign and
// decimal digits; stops at the first other byte.
int32_t AnsiReadNumber(const char* text);

template <typename Fn>
void AnsiForEachNumber(const AnsiParser& p, Fn fn) {
  fn(AnsiFirstNumber(p));
  for (int i = 2; i < p.length; ++i)
    if (p.sequence[i] == ';') fn(AnsiReadNumber(p.sequence + i + 1));
}
