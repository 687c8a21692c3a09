// The 0+ Avatar emulation: a state machine over the received bytes.  Text
// and controls are shown as in ANSI; Ctrl-Y repeats a character, Ctrl-V
// starts a command (attribute, cursor moves, area fills, pattern repeat);
// ESC hands the byte run to the ANSI sequence machinery until it ends.
// Command and parameter bytes are read raw, text is shown translated.
#include "emulation/avatar.h"

#include <algorithm>
#include <cstring>

#include "emulation/emu_host.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"

AvatarSession gAvatar;

void AvatarResetState() { gAvatar = AvatarSession{}; }

namespace {

constexpr int kLastColumn = 80;

int32_t AvatarReceive(uint8_t raw, uint8_t ch);

// Parameter bytes each multi-byte command takes after its command byte.
int ParameterCount(AvatarState state) {
  switch (state) {
    case AvatarState::Attribute:
      return 1;
    case AvatarState::Position:
    case AvatarState::CharRepeat:
      return 2;
    case AvatarState::ClearArea:
      return 3;
    case AvatarState::FillArea:
      return 4;
    case AvatarState::ScrollUp:
    case AvatarState::ScrollDown:
      return 5;
    default:
      return 0;
  }
}

void Begin(AvatarState state) {
  gAvatar.state = state;
  gAvatar.count = 0;
}

// Writes ch `count` times from the cursor, in attribute, over `lines` rows,
// clipped to column 80 and the terminal area; the cursor and the attribute
// come back afterwards.
void FillArea(uint8_t attribute, uint8_t ch, int lines, int columns) {
  int column = VsWhereX(), row = VsWhereY();
  uint8_t saved = VsGetAttribute();
  VsSetAttribute(attribute);
  int start = std::min(column, kLastColumn);
  int width = std::min(columns, kLastColumn - start + 1);
  uint8_t run[kLastColumn];
  std::memset(run, ch, sizeof run);
  for (int i = 0; i < lines && row + i <= AnsiLastRow(); ++i) {
    VsGotoXY(start, row + i);
    if (width > 0) VsPutBytes(run, width);
  }
  VsGotoXY(column, row);
  VsSetAttribute(saved);
}

// The command's parameters are all in: act on them.
void RunCommand(AvatarState state) {
  const int32_t* p = gAvatar.parameters;
  switch (state) {
    case AvatarState::Attribute:
      VsSetAttribute(static_cast<uint8_t>(p[0] & 0x7F));
      break;
    case AvatarState::Position:
      VsGotoXY(p[1], p[0]);
      break;
    case AvatarState::CharRepeat:
      // Shown as a string of the character: a NUL character shows nothing.
      if (p[0] != 0) {
        uint8_t c = static_cast<uint8_t>(p[0]);
        for (int i = 0; i < p[1]; ++i) VsPutBytes(&c, 1);
      }
      break;
    case AvatarState::ClearArea:
      FillArea(static_cast<uint8_t>(p[0]), ' ', p[1], p[2]);
      break;
    case AvatarState::FillArea:
      FillArea(static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), p[2], p[3]);
      break;
    case AvatarState::ScrollUp:
    case AvatarState::ScrollDown:
      // Area scrolling is read and not acted on.
      break;
    default:
      break;
  }
}

// After 22: one command byte.
void CommandByte(uint8_t raw) {
  Begin(AvatarState::Text);
  int column = VsWhereX(), row = VsWhereY();
  switch (raw) {
    case 1:
      Begin(AvatarState::Attribute);
      break;
    case 2:  // blink on
      VsSetAttribute(static_cast<uint8_t>(VsGetAttribute() | 0x80));
      break;
    case 3:
      VsGotoXY(column, row - 1);
      break;
    case 4:
      VsGotoXY(column, row + 1);
      break;
    case 5:
      VsGotoXY(column - 1, row);
      break;
    case 6:
      VsGotoXY(column + 1, row);
      break;
    case 7:  // clear to end of line
      AnsiBlankToLineEnd();
      VsGotoXY(column, row);
      break;
    case 8:
      Begin(AvatarState::Position);
      break;
    case 9:  // insert mode: not kept
      break;
    case 10:
      Begin(AvatarState::ScrollUp);
      break;
    case 11:
      Begin(AvatarState::ScrollDown);
      break;
    case 12:
      Begin(AvatarState::ClearArea);
      break;
    case 13:
      Begin(AvatarState::FillArea);
      break;
    case 14:
      VsDeleteChars(1);
      break;
    case 25:
      Begin(AvatarState::Pattern);
      gAvatar.patternLength = 0;
      gAvatar.patternPosition = 0;
      break;
    default:
      // An unknown command byte ends the command; the byte is dropped.
      break;
  }
}

// 22 25: length (0 means not yet), the pattern bytes, then the count.
void PatternByte(uint8_t raw) {
  AvatarSession& a = gAvatar;
  if (a.patternLength == 0) {
    a.patternLength = raw;
    a.patternPosition = 0;
    return;
  }
  if (a.patternPosition < a.patternLength) {
    a.pattern[a.patternPosition++] = raw;
    return;
  }
  a.pattern[a.patternPosition] = 0;
  a.patternLength = 0;
  Begin(AvatarState::Text);
  if (a.replayDepth >= kAvatarMaxReplayDepth) return;
  // The replay may itself collect a pattern, so it runs over a copy.
  uint8_t copy[kAvatarPatternSize + 1];
  std::memcpy(copy, a.pattern, sizeof copy);
  ++a.replayDepth;
  for (int time = 0; time < raw; ++time)
    for (const uint8_t* b = copy; *b; ++b) AvatarReceive(*b, *b);
  --a.replayDepth;
}

int32_t AvatarReceive(uint8_t raw, uint8_t ch) {
  AvatarSession& a = gAvatar;
  switch (a.state) {
    // Text: command introducers, ESC, or text shown the ANSI way.
    case AvatarState::Text:
      if (raw == 25) {
        Begin(AvatarState::CharRepeat);
      } else if (raw == 22) {
        Begin(AvatarState::Command);
      } else if (raw == 27) {
        Begin(AvatarState::Ansi);
        AnsiSequenceByte(a.ansi, raw);
      } else {
        AnsiTextByte(ch, false);
      }
      break;

    // Ansi: bytes go to the sequence collector until the sequence ends.
    case AvatarState::Ansi:
      AnsiSequenceByte(a.ansi, raw);
      if (!AnsiParserBusy(a.ansi.parser)) Begin(AvatarState::Text);
      break;

    case AvatarState::Command:
      CommandByte(raw);
      break;

    case AvatarState::Pattern:
      PatternByte(raw);
      break;

    // The multi-byte commands: collect their parameters, then act.
    default: {
      AvatarState state = a.state;
      int32_t value = raw;
      // The scroll commands' area bounds read 0 as 1.
      if ((state == AvatarState::ScrollUp || state == AvatarState::ScrollDown) && a.count > 0 && value == 0)
        value = 1;
      a.parameters[a.count++] = value;
      if (a.count >= ParameterCount(state)) {
        Begin(AvatarState::Text);
        RunCommand(state);
      }
      break;
    }
  }
  return 1;
}

// Runs of text go to the screen and the line builder at once; everything
// else takes the way of AvatarReceive.  Inside an ESC sequence the bytes go
// straight to the sequence collector until it ends.
void AvatarReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count) {
  AvatarSession& a = gAvatar;
  size_t i = 0;
  while (i < count) {
    if (a.state == AvatarState::Text) {
      size_t end = i;
      while (end < count && raw[end] != 22 && raw[end] != 25 && raw[end] != 27 && AnsiIsGlyph(shown[end])) ++end;
      if (end > i) {
        AnsiGlyphRun(shown + i, end - i);
        i = end;
        continue;
      }
    }
    AvatarReceive(raw[i], shown[i]);
    ++i;
  }
}

int32_t AvatarInit() {
  gAvatar.wrap = 1;
  VsSetAutoWrap(1);
  return 0;
}

uint16_t AvatarKey(uint16_t key) { return key; }

void AvatarBell() { EmuCurrentHost().Bell(100); }

// Destructive backspace on the screen only.
void AvatarBackspace() {
  int row = VsWhereY();
  VsGotoXY(VsWhereX() - 1, row);
  uint8_t space = ' ';
  VsPutBytes(&space, 1);
  VsGotoXY(VsWhereX() - 1, row);
}

}  // namespace

EmulationOps AvatarOps() {
  return {AvatarInit, AnsiDone,        AvatarReceive, EmuNoSetup,
          AvatarKey,  AvatarBell,      AvatarBackspace, AnsiFlush,
          AvatarReceiveBlock};
}
