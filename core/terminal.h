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

// Local echo: the port's echo handler.  Typed bytes are queued for the
// display thread, which owns the emulation and the line builder, and shown
// by it in order before the next received bytes; they do not pass the
// receive watchers.
void TerminalEchoTyped(uint8_t raw, uint8_t ch);

// Runs a script (the start-up script, the script a connection leaves, RUN
// SCRIPT) through the scripting layer's hook; without one the user is told
// that scripts are not available.
void RunScript(const std::string& name, const std::string& parameters = "");
