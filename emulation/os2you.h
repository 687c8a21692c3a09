// The OS2You emulation (number 2): the ANSI screen rules with its own
// cursor report and colours, and a remote-keyboard mode, toggled with
// Alt-minus, that sends the PC's special keys to the host as escape codes.
#pragma once

#include <cstdint>

#include "emulation/ansi.h"
#include "platform/key_codes.h"

constexpr int kOs2YouRemoteKeyCount = 88;

struct Os2YouRemoteKey {
  uint16_t key;
  char bytes[5];  // ESC and one character, or two such pairs
};

// The remote key table, ended by a key code 0 after the 88 entries.
extern const Os2YouRemoteKey Os2YouRemoteKeys[kOs2YouRemoteKeyCount + 1];

struct Os2YouState {
  AnsiRendition rendition;
  AnsiSession session{{}, 0, 0, 0, &rendition, &kOs2YouDialect};
  int32_t remoteKeyboard = 0;
};

extern Os2YouState gOs2You;

void Os2YouResetState();
EmulationOps Os2YouOps();
