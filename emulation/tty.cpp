// TTY: the plain emulation.  Control bytes BEL, BS, TAB, LF and FF act;
// every other byte is shown as its glyph.
#include "emulation/emulation.h"
#include "emulation/ansi.h"
#include "capture/line_builder.h"
#include "screen/virtual_screen.h"

namespace {

int32_t TtyInit() {
  VsSetAutoWrap(1);
  LbSetWrap(1);
  return 0;
}

int32_t TtyDone() { return 0; }

void PutByte(uint8_t ch) {
  VsPutBytes(&ch, 1);
  LbPutChar(ch);
}

int32_t TtyReceive(uint8_t, uint8_t ch) {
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
      if (stop == 0) {
        PutByte(ch);
      } else {
        VsGotoXY(stop, VsWhereY());
        LbSetColumn(stop - 1);
      }
      break;
    }
    case 10:
      LbEndLine();
      VsPutBytes(&ch, 1);
      break;
    case 12:
      LbEndLine();
      VsClear();
      break;
    case 13:
      // The line builder follows the cursor back to the line start instead of
      // keeping the CR in the text, so captured lines hold what the screen shows.
      VsPutBytes(&ch, 1);
      LbCarriageReturn();
      break;
    default:
      PutByte(ch);
      break;
  }
  return 1;
}

// Runs of glyphs go to the screen and the line builder at once; the
// control bytes take the way of TtyReceive.  TTY looks at the shown byte only.
void TtyReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count) {
  size_t i = 0;
  while (i < count) {
    size_t end = i;
    while (end < count && AnsiIsGlyph(shown[end])) ++end;
    if (end > i) {
      AnsiGlyphRun(shown + i, end - i);
      i = end;
    } else {
      TtyReceive(raw[i], shown[i]);
      ++i;
    }
  }
}

uint16_t TtyKey(uint16_t key) { return key; }

void TtyBackspace() {
  int column = VsWhereX(), row = VsWhereY();
  VsGotoXY(column - 1, row);
  uint8_t space = ' ';
  VsPutBytes(&space, 1);
  VsGotoXY(VsWhereX() - 1, row);
}

void TtyFlush() { VsFlush(); }

}  // namespace

EmulationOps TtyOps() {
  return {TtyInit, TtyDone, TtyReceive, EmuNoSetup, TtyKey, EmuStandardBell, TtyBackspace, TtyFlush, TtyReceiveBlock};
}
