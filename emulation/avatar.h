// The 0+ Avatar emulation (number 4): compact screen commands introduced by
// Ctrl-V (22) and Ctrl-Y (25), with everything introduced by ESC handled as
// ANSI sequences.
#pragma once

#include <cstdint>

#include "emulation/ansi.h"

constexpr int kAvatarPatternSize = 256;
constexpr int kAvatarMaxParameters = 5;
// A pattern repeat replays its bytes through the receiver; a pattern repeat
// inside a replayed pattern is read but not replayed again, so one command
// costs at most 255 x 255 bytes of work and cannot nest without end.
constexpr int kAvatarMaxReplayDepth = 1;

enum class AvatarState : uint8_t {
  Text,           // plain text and controls
  Ansi,           // inside an ESC sequence
  Pattern,        // 22 25: length, pattern bytes, count
  Command,        // after 22: the command byte
  Position,       // 22 8: row, column
  ScrollUp,       // 22 10: lines, top, left, bottom, right (read, no effect)
  ScrollDown,     // 22 11: the same
  ClearArea,      // 22 12: attribute, lines, columns
  FillArea,       // 22 13: attribute, character, lines, columns
  CharRepeat,     // 25: character, count
  Attribute,      // 22 1: attribute
};

struct AvatarSession {
  AvatarState state = AvatarState::Text;
  int32_t count = 0;  // parameter bytes of the current command so far
  int32_t parameters[kAvatarMaxParameters] = {};
  int32_t patternLength = 0, patternPosition = 0;
  uint8_t pattern[kAvatarPatternSize + 1] = {};
  int32_t replayDepth = 0;
  int32_t wrap = 0;
  AnsiSession ansi{{}, 0, 0, 0, &gAnsiRendition, &kAnsiDialect};
};

extern AvatarSession gAvatar;

void AvatarResetState();
EmulationOps AvatarOps();
