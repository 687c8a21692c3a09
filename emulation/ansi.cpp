// The ANSI emulation (number 1) and the screen side of ESC [ sequences that
// OS2You and Avatar reuse: cursor movement, erasing, graphic rendition with
// bold and blink folded into the PC colours, the wrap mode, the saved cursor
// and the cursor position report.  Sequences it does not act on are shown
// as text so the user sees what arrived.
#include "emulation/ansi.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "capture/line_builder.h"
#include "config/config.h"
#include "emulation/emu_host.h"
#include "platform/clock.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"

const AnsiDialect kAnsiDialect = {true, true, 10};
const AnsiDialect kOs2YouDialect = {false, false, 9};

AnsiRendition gAnsiRendition;
AnsiSession gAnsi{{}, 0, 0, 0, &gAnsiRendition, &kAnsiDialect};

void AnsiResetState() {
  gAnsiRendition = AnsiRendition{};
  gAnsi = AnsiSession{{}, 0, 0, 0, &gAnsiRendition, &kAnsiDialect};
}

namespace {

constexpr int kLastColumn = 80;
constexpr int kReplyPacingMs = 10;

// PC colour numbers for the ANSI colour order black, red, green, yellow,
// blue, magenta, cyan, white.
constexpr int32_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void PutSpaces(int count) {
  if (count <= 0) return;
  uint8_t spaces[kLastColumn];
  std::memset(spaces, ' ', sizeof spaces);
  VsPutBytes(spaces, count > kLastColumn ? kLastColumn : count);
}

// After a cursor move the line builder's column goes back by the new cursor
// column (LbBack stops at 0).
void LineFollowsCursor() { LbBack(VsWhereX()); }

int32_t AtLeastOne(int32_t n) { return n == 0 ? 1 : n; }

void ApplyRenditionParameter(const AnsiSession& session, int32_t p) {
  AnsiRendition& r = *session.rendition;
  if (p == 0) {
    if (session.dialect->resetToTerminalColours) {
      r.foreground = gConfig.Colors.TerminalFg;
      r.background = gConfig.Colors.TerminalBg;
    } else {
      r.foreground = 7;
      r.background = 0;
    }
    r.bold = r.blink = 0;
  } else if (p == 1) {
    r.bold = 1;
  } else if (p == 4) {
    r.foreground = session.dialect->underlineColour;
  } else if (p == 5) {
    r.blink = 1;
  } else if (p == 7) {
    r.foreground = 0;
    r.background = 7;
    r.bold = r.blink = 0;
  } else if (p >= 30 && p <= 37) {
    r.foreground = kPcColour[p - 30];
  } else if (p >= 40 && p <= 47) {
    r.background = kPcColour[p - 40];
  }
  // Bold brightens the eight dark colours; 16 is the blink bit to VsSetForeground.
  int32_t fg = r.foreground;
  if (r.bold && fg < 8) fg += 8;
  if (r.blink) fg += 16;
  VsSetForeground(fg);
  VsSetBackground(r.background);
}

// ED: erase in the terminal area.
void EraseInDisplay(int selector) {
  VsFlush();
  int column = VsWhereX(), row = VsWhereY();
  if (selector == 0) {
    PutSpaces(kLastColumn - column + 1);
    for (int r = row + 1; r <= AnsiLastRow(); ++r) {
      VsGotoXY(1, r);
      PutSpaces(kLastColumn);
    }
    VsGotoXY(column, row);
  } else if (selector == 1) {
    for (int r = 1; r < row; ++r) {
      VsGotoXY(1, r);
      PutSpaces(kLastColumn);
    }
    VsGotoXY(1, row);
    PutSpaces(column > kLastColumn ? kLastColumn : column);
    VsGotoXY(column, row);
  } else {
    LbEndLine();
    VsClear();
  }
}

// EL: erase in the cursor row.
void EraseInLine(int selector) {
  VsFlush();
  int column = VsWhereX(), row = VsWhereY();
  if (selector == 0) {
    PutSpaces(kLastColumn - column + 1);
  } else if (selector == 1) {
    VsGotoXY(1, row);
    PutSpaces(column > kLastColumn ? kLastColumn : column);
  } else {
    LbClear();
    VsGotoXY(1, row);
    PutSpaces(kLastColumn);
  }
  VsGotoXY(column, row);
}

void Dispatch(AnsiSession& session) {
  const AnsiParser& p = session.parser;
  switch (AnsiFinal(p)) {
    case 'A':  // CUU: cursor up; the partial line is dropped
      LbClear();
      VsGotoXY(VsWhereX(), VsWhereY() - AtLeastOne(AnsiFirstNumber(p)));
      break;
    case 'B':  // CUD: cursor down
      LbClear();
      VsGotoXY(VsWhereX(), VsWhereY() + AtLeastOne(AnsiFirstNumber(p)));
      break;
    case 'C':  // CUF: cursor right
      VsGotoXY(VsWhereX() + AtLeastOne(AnsiFirstNumber(p)), VsWhereY());
      LineFollowsCursor();
      break;
    case 'D':  // CUB: cursor left
      VsGotoXY(VsWhereX() - AtLeastOne(AnsiFirstNumber(p)), VsWhereY());
      LineFollowsCursor();
      break;
    case 'H':  // CUP, HVP: cursor position row;column
    case 'f': {
      int32_t row = AtLeastOne(AnsiFirstNumber(p)), column = AtLeastOne(AnsiLastNumber(p));
      LbEndLine();
      VsGotoXY(column, row);
      LineFollowsCursor();
      break;
    }
    case 'J':  // ED
      EraseInDisplay(AnsiSelector(p));
      break;
    case 'K':  // EL
      EraseInLine(AnsiSelector(p));
      break;
    case 'h':  // SM, RM: only the private wrap mode ? 7
    case 'l':
      if (p.sequence[p.length - 3] == '?' && AnsiBeforeFinal(p) == '7') {
        session.autoWrap = AnsiFinal(p) == 'h';
        VsSetAutoWrap(session.autoWrap);
        LbSetWrap(session.autoWrap);
      }
      break;
    case 'm':  // SGR
      AnsiForEachNumber(p, [&](int32_t n) { ApplyRenditionParameter(session, n); });
      break;
    case 'n':  // DSR: only the cursor position report
      if (AnsiBeforeFinal(p) == '6') {
        char reply[32];
        std::snprintf(reply, sizeof reply, session.dialect->reportWithBracket ? "%c[%d;%dR" : "%c%d;%dR", 27,
                      VsWhereY(), VsWhereX());
        // Paced by the host while the screen goes on (the report holds no
        // caret).
        EmuCurrentHost().Reply(reply, kReplyPacingMs);
      }
      break;
    case 's':  // save cursor
      session.savedColumn = VsWhereX();
      session.savedRow = VsWhereY();
      break;
    case 'u':  // restore cursor
      LbEndLine();
      VsGotoXY(session.savedColumn, session.savedRow);
      LineFollowsCursor();
      break;
    default:  // not acted on (also a sequence cut short by a space or control byte): shown
      VsPutString(p.sequence);
      break;
  }
}

int32_t AnsiInit() {
  gAnsi.autoWrap = 1;
  VsSetAutoWrap(1);
  LbSetWrap(1);
  return 0;
}

int32_t AnsiReceive(uint8_t raw, uint8_t ch) { return AnsiReceiveWith(gAnsi, raw, ch); }

void AnsiReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count) {
  AnsiReceiveBlockWith(gAnsi, raw, shown, count);
}

uint16_t AnsiKey(uint16_t key) { return key; }

}  // namespace

int AnsiLastRow() { return gConfig.Display.ScreenRows - gConfig.Display.StatusLine; }

void AnsiBlankToLineEnd() { PutSpaces(kLastColumn - VsWhereX() + 1); }

void AnsiTextByte(uint8_t ch, bool tabSetsLineColumn) {
  switch (ch) {
    case 0:
      break;
    case 7:
      EmuBell();
      break;
    case 8:
      EmuBackspace();
      break;
    case 9: {
      int stop = EmuNextTabStop(VsWhereX());
      if (stop) VsGotoXY(stop, VsWhereY());
      if (tabSetsLineColumn) LbSetColumn(VsWhereX() - 1);
      break;
    }
    case 10:
      VsPutBytes(&ch, 1);
      LbEndLine();
      LbSetColumn(VsWhereX() - 1);
      break;
    case 12:
      LbEndLine();
      VsClear();
      break;
    case 13:
      VsPutBytes(&ch, 1);
      LbCarriageReturn();
      break;
    default:
      VsPutBytes(&ch, 1);
      LbPutChar(ch);
      break;
  }
}

void AnsiSequenceByte(AnsiSession& session, uint8_t raw) {
  if (AnsiParserFeed(session.parser, raw) == AnsiAction::Dispatch) Dispatch(session);
}

int32_t AnsiReceiveWith(AnsiSession& session, uint8_t raw, uint8_t ch) {
  if (!AnsiParserBusy(session.parser) && raw != 27)
    AnsiTextByte(ch, true);
  else
    AnsiSequenceByte(session, raw);
  return 1;
}

void AnsiGlyphRun(const uint8_t* shown, size_t count) {
  // The screen takes the run in pieces whose length fits its int; the line
  // builder takes it whole.
  constexpr size_t kPiece = 1 << 16;
  for (size_t at = 0; at < count;) {
    size_t n = count - at < kPiece ? count - at : kPiece;
    VsPutBytes(shown + at, static_cast<int>(n));
    at += n;
  }
  LbPutChars(shown, count);
}

void AnsiReceiveBlockWith(AnsiSession& session, const uint8_t* raw, const uint8_t* shown, size_t count) {
  size_t i = 0;
  while (i < count) {
    if (!AnsiParserBusy(session.parser)) {
      size_t end = i;
      while (end < count && raw[end] != 27 && AnsiIsGlyph(shown[end])) ++end;
      if (end > i) {
        AnsiGlyphRun(shown + i, end - i);
        i = end;
        continue;
      }
      AnsiReceiveWith(session, raw[i], shown[i]);
      ++i;
      continue;
    }
    // Inside a sequence every byte goes to the collector.
    AnsiSequenceByte(session, raw[i]);
    ++i;
  }
}

int32_t AnsiDone() { return 0; }

// Destructive backspace on the screen and in the line being built.
void AnsiBackspace() {
  int row = VsWhereY();
  VsGotoXY(VsWhereX() - 1, row);
  uint8_t space = ' ';
  VsPutBytes(&space, 1);
  VsGotoXY(VsWhereX() - 1, row);
  LbBack(1);
  LbPutChar(' ');
  LbBack(1);
}

void AnsiFlush() { VsFlush(); }

EmulationOps AnsiOps() {
  return {AnsiInit,        AnsiDone,      AnsiReceive, EmuNoSetup,      AnsiKey,
          EmuStandardBell, AnsiBackspace, AnsiFlush,   AnsiReceiveBlock};
}
