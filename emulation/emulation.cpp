// The emulation table, selection and the calls through the installed operations.
#include "emulation/emulation.h"

#include <cstring>

#include "config/config.h"
#include "emulation/emu_host.h"
#include "platform/virtual_modem.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"
#include "emulation/ansi.h"
#include "emulation/avatar.h"
#include "emulation/os2you.h"
#include "emulation/vt102.h"

const EmulationNameTable EmulationTable = {kEmulationCount, {"TTY", "ANSI", "OS2You", "VT-102", "0+ Avatar"}};

EmulationOps gEmulationOps{};

namespace {

// The operations of each emulation number.
EmulationOps OpsFor(int number) {
  switch (number) {
    case 1:
      return AnsiOps();
    case 2:
      return Os2YouOps();
    case 3:
      return Vt102Ops();
    case 4:
      return AvatarOps();
    default:
      return TtyOps();
  }
}

// The number of the emulation installed now.
int gSelected = 0;

}  // namespace

void EmuSelect(int number) {
  if (gEmulationOps.Done) gEmulationOps.Done();
  if (number >= 0 && number < kEmulationCount) {
    gEmulationOps = OpsFor(number);
    gSelected = number;
  }
  if (gEmulationOps.Init) gEmulationOps.Init();
  EmuTellTerminal();
}

const char* EmuTerminalType(int number) {
  // OS2You screens are ANSI screens with a few additions of its own, so a
  // far side that knows "ansi" draws them right.
  static const char* const kTypes[kEmulationCount] = {"dumb", "ansi", "ansi", "vt102", "avatar"};
  return number >= 0 && number < kEmulationCount ? kTypes[number] : "dumb";
}

void EmuTellTerminal() {
  int rows = gVirtualScreen.rows > 0 ? gVirtualScreen.rows : 24;
  VirtualModemSetTerminal(EmuTerminalType(gSelected), 80, rows);
}

void EmuNext(char* nameBuffer) {
  if (gEmulationOps.Done) gEmulationOps.Done();
  int next = gConfig.Options.Emulation + 1;
  if (next >= EmulationTable.count) next = 0;
  gConfig.Options.Emulation = static_cast<int16_t>(next);
  std::memcpy(nameBuffer, EmulationTable.names[next], 10);
  // The selection ends the current emulation once more before starting the
  // new one; ending twice is harmless for every emulation.
  EmuSelect(next);
}

void EmuStandardBell() { EmuCurrentHost().Bell(20); }

void EmuNoSetup() {
  PopupOpen("Setup", 1, 25);
  ConPrint(" No setup parameters");
  PopupWait(1);
  PopupClose();
}

int EmuNextTabStop(int column) {
  for (int stop = 9; stop <= 81; stop += 8)
    if (stop > column) return stop;
  return 0;
}

void EmuFeedString(const char* text) {
  for (const char* p = text; *p; ++p) EmuReceive(static_cast<uint8_t>(*p), static_cast<uint8_t>(*p));
  EmuFlush();
}

int32_t EmuInit() { return gEmulationOps.Init ? gEmulationOps.Init() : 0; }
int32_t EmuDone() { return gEmulationOps.Done ? gEmulationOps.Done() : 0; }
int32_t EmuReceive(uint8_t raw, uint8_t ch) { return gEmulationOps.Receive ? gEmulationOps.Receive(raw, ch) : 0; }
void EmuReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count) {
  if (gEmulationOps.ReceiveBlock) {
    gEmulationOps.ReceiveBlock(raw, shown, count);
  } else if (gEmulationOps.Receive) {
    for (size_t i = 0; i < count; ++i) gEmulationOps.Receive(raw[i], shown[i]);
  }
}
void EmuSetup() {
  if (gEmulationOps.Setup) gEmulationOps.Setup();
}
uint16_t EmuKey(uint16_t key) { return gEmulationOps.Key ? gEmulationOps.Key(key) : key; }
void EmuBell() {
  if (gEmulationOps.Bell) gEmulationOps.Bell();
}
void EmuBackspace() {
  if (gEmulationOps.Backspace) gEmulationOps.Backspace();
}
void EmuFlush() {
  if (gEmulationOps.Flush) gEmulationOps.Flush();
}
