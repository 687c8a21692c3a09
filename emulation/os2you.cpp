// The OS2You emulation: received data goes through the ANSI machinery with
// the OS2You dialect; in remote-keyboard mode function, cursor, editing and
// Alt keys are sent to the host as ESC codes instead of being used locally.
#include "emulation/os2you.h"

#include "capture/line_builder.h"
#include "emulation/emu_host.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"

Os2YouState gOs2You;

void Os2YouResetState() {
  gOs2You.rendition = AnsiRendition{};
  gOs2You.session = AnsiSession{{}, 0, 0, 0, &gOs2You.rendition, &kOs2YouDialect};
  gOs2You.remoteKeyboard = 0;
}

// Alt-letters A to Z, Escape, Shift-Tab, the cursor and editing keys,
// Ctrl-C, Alt-=, then F1-F12 in four shift states.  Shifted function keys
// send a shift prefix (ESC s, ESC l, ESC a) and ESC with the key's symbol.
const Os2YouRemoteKey Os2YouRemoteKeys[kOs2YouRemoteKeyCount + 1] = {
    {0x1E00, "\x1b" "A"}, {0x3000, "\x1b" "B"}, {0x2E00, "\x1b" "C"}, {0x2000, "\x1b" "D"},
    {0x1200, "\x1b" "E"}, {0x2100, "\x1b" "F"}, {0x2200, "\x1b" "G"}, {0x2300, "\x1b" "H"},
    {0x1700, "\x1b" "I"}, {0x2400, "\x1b" "J"}, {0x2500, "\x1b" "K"}, {0x2600, "\x1b" "L"},
    {0x3200, "\x1b" "M"}, {0x3100, "\x1b" "N"}, {0x1800, "\x1b" "O"}, {0x1900, "\x1b" "P"},
    {0x1000, "\x1b" "Q"}, {0x1300, "\x1b" "R"}, {0x1F00, "\x1b" "S"}, {0x1400, "\x1b" "T"},
    {0x1600, "\x1b" "U"}, {0x2F00, "\x1b" "V"}, {0x1100, "\x1b" "W"}, {0x2D00, "\x1b" "X"},
    {0x1500, "\x1b" "Y"}, {0x2C00, "\x1b" "Z"},
    {0x011B, "\x1b\x1b"}, {0x0F00, "\x1b" "t"},
    {0x4800, "\x1b" "w"}, {0x4D00, "\x1b" ">"}, {0x4B00, "\x1b" "<"}, {0x5000, "\x1b" "z"},
    {0x2E03, "\x1b" "c"},
    {0x5200, "\x1b" "i"}, {0x5300, "\x1b" "d"}, {0x4700, "\x1b" "h"}, {0x4F00, "\x1b" "e"},
    {0x4900, "\x1b" "u"}, {0x5100, "\x1b" "n"},
    {0x8300, "\x1b" "y"},
    // F1-F12
    {0x3B00, "\x1b" "1"}, {0x3C00, "\x1b" "2"}, {0x3D00, "\x1b" "3"}, {0x3E00, "\x1b" "4"},
    {0x3F00, "\x1b" "5"}, {0x4000, "\x1b" "6"}, {0x4100, "\x1b" "7"}, {0x4200, "\x1b" "8"},
    {0x4300, "\x1b" "9"}, {0x4400, "\x1b" "0"}, {0x8500, "\x1b" "-"}, {0x8600, "\x1b" "="},
    // Shift-F1-F12
    {0x5400, "\x1bs\x1b!"}, {0x5500, "\x1bs\x1b@"}, {0x5600, "\x1bs\x1b#"}, {0x5700, "\x1bs\x1b$"},
    {0x5800, "\x1bs\x1b%"}, {0x5900, "\x1bs\x1b^"}, {0x5A00, "\x1bs\x1b&"}, {0x5B00, "\x1bs\x1b*"},
    {0x5C00, "\x1bs\x1b("}, {0x5D00, "\x1bs\x1b)"}, {0x8700, "\x1bs\x1b_"}, {0x8800, "\x1bs\x1b+"},
    // Ctrl-F1-F12
    {0x5E00, "\x1bl\x1b!"}, {0x5F00, "\x1bl\x1b@"}, {0x6000, "\x1bl\x1b#"}, {0x6100, "\x1bl\x1b$"},
    {0x6200, "\x1bl\x1b%"}, {0x6300, "\x1bl\x1b^"}, {0x6400, "\x1bl\x1b&"}, {0x6500, "\x1bl\x1b*"},
    {0x6600, "\x1bl\x1b("}, {0x6700, "\x1bl\x1b)"}, {0x8900, "\x1bl\x1b_"}, {0x8A00, "\x1bl\x1b+"},
    // Alt-F1-F12
    {0x6800, "\x1b" "a\x1b!"}, {0x6900, "\x1b" "a\x1b@"}, {0x6A00, "\x1b" "a\x1b#"}, {0x6B00, "\x1b" "a\x1b$"},
    {0x6C00, "\x1b" "a\x1b%"}, {0x6D00, "\x1b" "a\x1b^"}, {0x6E00, "\x1b" "a\x1b&"}, {0x6F00, "\x1b" "a\x1b*"},
    {0x7000, "\x1b" "a\x1b("}, {0x7100, "\x1b" "a\x1b)"}, {0x8B00, "\x1b" "a\x1b_"}, {0x8C00, "\x1b" "a\x1b+"},
    {0, ""},
};

namespace {

// The pause after each byte of a remote key's code.
constexpr int kRemoteKeyPacingMs = 10;

int32_t Os2YouInit() {
  gOs2You.session.autoWrap = 1;
  VsSetAutoWrap(1);
  LbSetWrap(1);
  gOs2You.remoteKeyboard = 0;
  return 0;
}

int32_t Os2YouReceive(uint8_t raw, uint8_t ch) { return AnsiReceiveWith(gOs2You.session, raw, ch); }

void Os2YouReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count) {
  AnsiReceiveBlockWith(gOs2You.session, raw, shown, count);
}

uint16_t Os2YouKey(uint16_t key) {
  if (key == kKeyAltMinus) {
    gOs2You.remoteKeyboard = !gOs2You.remoteKeyboard;
    PopupOpen("Status", 1, 25);
    ConPrint("%s", gOs2You.remoteKeyboard ? "Remote OS2YOU keyboard" : "Local OS2YOU keyboard");
    PopupWait(1);
    PopupClose();
  }
  if (gOs2You.remoteKeyboard) {
    for (const Os2YouRemoteKey* k = Os2YouRemoteKeys; k->key; ++k) {
      if (k->key == key) {
        EmuCurrentHost().SendKey(k->bytes, kRemoteKeyPacingMs);
        return 0;
      }
    }
  }
  return key;
}

}  // namespace

EmulationOps Os2YouOps() {
  return {Os2YouInit,      AnsiDone,      Os2YouReceive, EmuNoSetup,        Os2YouKey,
          EmuStandardBell, AnsiBackspace, AnsiFlush,     Os2YouReceiveBlock};
}
