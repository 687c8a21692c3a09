// The VT-102 emulation (number 3): its settings, kept in the text file
// VT102.EMU, and its running state.  The operations are reached through the
// emulation table (Vt102Ops); the setup menu lives in vt102_setup.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "emulation/emulation.h"
#include "emulation/vt102_parser.h"

constexpr int kVt102Columns = 80;
constexpr int kAnswerbackSize = 80;

// The settings the user chooses; persisted in VT102.EMU.
struct Vt102Settings {
  int16_t bsIsDel = 0;
  int16_t scrollEndOfLine = 0;
  int16_t destructiveBs = 0;
  int16_t keypadApplication = 0;
  int16_t pfKeys = 1;  // 0 none, 1 F1-F4, 2 Shift-, 3 Ctrl-, 4 Alt-F1 to F4
  int16_t cursorKeysApplication = 1;
  int16_t answerbackOn = 1;
  int16_t commandPacing = 0;  // milliseconds after each byte sent
  int16_t normalFg = 7, normalBg = 0;
  int16_t boldFg = 15, boldBg = 0;
  int16_t reverseFg = 0, reverseBg = 7;
  int16_t underlineFg = 10, underlineBg = 0;
  int16_t tabStops[kVt102Columns] = {};  // 1 where a stop is; index 0 = column 1
  char answerback[kAnswerbackSize] = {};
};

extern Vt102Settings gVt102Settings;

// Everything saved by ESC 7 and restored by ESC 8.
struct Vt102SavedCursor {
  uint8_t attribute = 7;
  int column = 1, row = 1;
  uint8_t activeSet = 0, g0 = 0, g1 = 1;
  bool originMode = false;
  int16_t autoWrap = 0;
};

// The emulation's running state (not persisted).
struct Vt102State {
  Vt102Parser parser;  // also holds VT52 mode
  bool vt52Keypad = false;
  bool vt52Graphics = false;
  int16_t insertMode = 0;
  // The wrap at column 80 in force: starts as the setting, and the far side
  // may change it for the session without touching the saved setting.
  int16_t autoWrap = 0;
  bool newlineMode = false;
  bool originMode = false;
  int regionTop = -1, regionBottom = -1;  // -1: no region set
  uint8_t g0 = 0, g1 = 1;                 // 0 ASCII, 1 line drawing
  uint8_t activeSet = 0;                  // 0 G0, 1 G1
  bool bold = false, blink = false;
  int foreground = 7, background = 0;
  int savedColumn = 1, savedRow = 1;  // CSI s
  Vt102SavedCursor saved;             // ESC 7
};

extern Vt102State gVt102;

// The settings' start values (when VT102.EMU does not exist).
void Vt102SetDefaults(Vt102Settings* settings);
// The default tab stops: columns 9, 17, ..., 73, and 80 when withLast.
void Vt102StandardTabs(Vt102Settings* settings, bool withLast);
// Reads VT102.EMU from the current directory (any letter case); false when
// it does not exist or cannot be read.
bool Vt102SettingsLoad(Vt102Settings* settings);
// Writes VT102.EMU whole through the crash-safe save (the existing file's
// spelling, else upper case); false when it cannot be written.
bool Vt102SettingsSave(const Vt102Settings& settings);
// The file's text for a set of settings (what Save writes).
std::string Vt102SettingsText(const Vt102Settings& settings);
// Parses the file's text; false when the 96 numbers are not all there.
bool Vt102SettingsParse(const std::string& text, Vt102Settings* settings);

// The line-drawing character for a byte; bytes outside 0x5F..0x7E are
// returned unchanged.
uint8_t Vt102LineDrawing(uint8_t byte);

// Applies the session's wrap to the screen's automatic wrap and the line builder.
void Vt102ApplyWrap();
// The user changed scrollEndOfLine in the setup: the session follows it.
void Vt102WrapSettingChanged();

// The setup menu (EmuSetup of this emulation).
void Vt102Setup();
// The tab setup screen and the attribute colour menu, reached from the setup.
void Vt102TabSetup();
void Vt102ColorMenu();

EmulationOps Vt102Ops();
