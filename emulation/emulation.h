// The emulation interface: the table of the five emulations and the nine
// operations of the one in use.  Nothing outside this subsystem knows which
// emulation is active; callers go through these functions.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kEmulationCount = 5;

#pragma pack(push, 1)
struct EmulationNameTable {
  int32_t count;
  char names[kEmulationCount][10];
};
#pragma pack(pop)
static_assert(sizeof(EmulationNameTable) == 54);

extern const EmulationNameTable EmulationTable;

struct EmulationOps {
  int32_t (*Init)();
  int32_t (*Done)();
  int32_t (*Receive)(uint8_t raw, uint8_t ch);
  void (*Setup)();
  uint16_t (*Key)(uint16_t key);
  void (*Bell)();
  void (*Backspace)();
  void (*Flush)();
  // Several received bytes at once, with the same result as Receive for
  // each in turn; null when the emulation has no faster way (EmuReceiveBlock
  // then calls Receive for each byte).
  void (*ReceiveBlock)(const uint8_t* raw, const uint8_t* shown, size_t count);
};

// The operations installed now; all null until the first EmuSelect.
extern EmulationOps gEmulationOps;

// Installs emulation `number` (0 to 4) after ending the current one; any other
// number installs nothing and restarts the current one.
void EmuSelect(int number);
// The terminal type a far side is told for emulation `number` (telnet's
// TERMINAL-TYPE): "dumb", "ansi", "ansi" for OS2You, "vt102", "avatar".
const char* EmuTerminalType(int number);
// Tells the virtual modem's calls the current emulation's terminal type and
// the terminal area's size (80 columns, the virtual screen's rows).
// EmuSelect does it; a new terminal area size calls it too.
void EmuTellTerminal();
// Ends the current emulation, advances Emulation (4 wraps to 0), copies the
// new name into nameBuffer (at least 10 bytes) and selects it.
void EmuNext(char* nameBuffer);
// Shows text in the terminal area as if received, then flushes.
void EmuFeedString(const char* text);

// Calls through the table; each does nothing (and returns its neutral value)
// while no emulation is installed.
int32_t EmuInit();
int32_t EmuDone();
int32_t EmuReceive(uint8_t raw, uint8_t ch);
// Received bytes in a block: raw[i] is the byte from the line, shown[i] the
// same byte after the translate table and the watchers (the ch of
// EmuReceive).  The screen, the line builder and the emulation's state end
// as after EmuReceive(raw[i], shown[i]) for i = 0 .. count-1; runs of text
// are written in one go.
void EmuReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count);
void EmuSetup();
uint16_t EmuKey(uint16_t key);
void EmuBell();
void EmuBackspace();
void EmuFlush();

// Pieces the emulations share: the bell (rung through the host, with a short
// pause), the setup pop-up of an emulation without settings, and the tab
// stops every eight columns (9, 17, ... 81; 0 when none lies right of the
// column).
void EmuStandardBell();
void EmuNoSetup();
int EmuNextTabStop(int column);

// Registers the operations of one emulation number (the emulations register
// themselves through this from emulation.cpp).
EmulationOps TtyOps();
