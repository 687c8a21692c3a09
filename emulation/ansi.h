// The ANSI screen machinery shared by the ANSI, OS2You and Avatar
// emulations: the received-text rules, the ESC [ control functions acted on
// through the virtual screen and the line builder, the graphic rendition
// state, and replies to the remote system.  Each emulation keeps its own
// AnsiSession; OS2You differs from ANSI only in its AnsiDialect.
#pragma once

#include <cstdint>

#include "emulation/ansi_parser.h"
#include "emulation/emulation.h"

// Graphic rendition: colours before bold is applied, and the two flags.
struct AnsiRendition {
  int32_t bold = 0, blink = 0;
  int32_t foreground = 7;  // 0..15
  int32_t background = 0;  // 0..7
};

// Where the received data of OS2You differs from ANSI.
struct AnsiDialect {
  bool reportWithBracket;  // ESC [ row ; col R, or ESC row ; col R
  bool resetToTerminalColours;  // rendition 0: the configured colours, or 7 on 0
  int32_t underlineColour;      // rendition 4 shows as this foreground
};

extern const AnsiDialect kAnsiDialect;
extern const AnsiDialect kOs2YouDialect;

struct AnsiSession {
  AnsiParser parser;
  int32_t savedColumn = 0, savedRow = 0;
  int32_t autoWrap = 0;
  AnsiRendition* rendition;  // ANSI and Avatar share one
  const AnsiDialect* dialect;
};

// The ANSI emulation's state (the Avatar emulation's ESC side renders through
// gAnsiRendition too).
extern AnsiRendition gAnsiRendition;
extern AnsiSession gAnsi;

// Back to the start-up state (tests, fuzzing).
void AnsiResetState();

// Handles one received byte the ANSI way (text or sequence); returns 1.
int32_t AnsiReceiveWith(AnsiSession& session, uint8_t raw, uint8_t ch);
// AnsiReceiveWith for each of count bytes, runs of text written at once.
void AnsiReceiveBlockWith(AnsiSession& session, const uint8_t* raw, const uint8_t* shown, size_t count);
// Feeds one raw byte to the session's sequence collector and acts when the
// sequence ends.
void AnsiSequenceByte(AnsiSession& session, uint8_t raw);
// The text rules for a byte outside sequences.  tabSetsLineColumn: the line
// builder follows a TAB.
void AnsiTextByte(uint8_t ch, bool tabSetsLineColumn);
// True for the bytes AnsiTextByte shows as glyphs (everything but NUL, BEL,
// BS, TAB, LF, FF and CR).
inline bool AnsiIsGlyph(uint8_t ch) {
  return ch > 13 || !((1u << ch) & ((1u << 0) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 12) | (1u << 13)));
}
// A run of glyphs (AnsiIsGlyph true for each) shown as AnsiTextByte would
// show them one by one: on the screen and in the line builder.
void AnsiGlyphRun(const uint8_t* shown, size_t count);

// The terminal area's last row (ScreenRows - StatusLine).
int AnsiLastRow();
// Spaces from the cursor to column 80 in the current attribute, without
// wrapping and without the line builder; the cursor is left after them.
void AnsiBlankToLineEnd();

// Operations the ANSI-family emulations have in common.
int32_t AnsiDone();
void AnsiBackspace();
void AnsiFlush();

EmulationOps AnsiOps();
