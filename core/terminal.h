// Terminal mode: the start-up screen that opens the line, the display thread
// that carries received bytes to the emulation, and the command thread's key
// path.
#pragma once

#include <cstdint>
#include <string>

extern const char* const kVersion;      // "2.2/THREAD"
extern const char* const kProductName;  // "Kestrune Communications"

struct TerminalState {
  std::string startupScript;  // text after "/S" in the first argument
  std::string connectScript;  // left by the dialer for a connected entry
};

extern TerminalState gTerminal;

void TerminalStart();
void TerminalMessage(const char* text);
uint16_t ReadKeyAndAct();
void ModemInitialise();

// The loops of the display and command threads.
void DisplayThreadMain();
void CommandThreadMain();

// Runs once per start-up script or connect script; no interpreter yet means
// nothing runs.  Installed by the scripting subsystem.
void TerminalSetScriptRunner(void (*run)(const char* name, const char* args));
