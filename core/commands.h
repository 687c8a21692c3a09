// Named commands: everything the user can ask of the program besides typing
// to the remote system, reached through braced names in macros, the key help
// screen and scripts.
#pragma once

#include <string>

struct CommandState {
  std::string scriptName;       // last script run by "RUN SCRIPT"
  std::string scriptParameter;  // kept between runs
  std::string helpKeyDoorway;   // key bound to "DOORWAY", for the status line
  std::string helpKeyLearn;     // key bound to "LEARN SCRIPT"
};

extern CommandState gCommands;

// Runs one named command (case does not matter); unknown names do nothing.
void RunCommand(const char* text);

// The pop-up of a command whose work is not in this version:
// "<name> is not available in this version".
void CommandNotAvailable(const char* name);

// Re-lays the screen after a change of rows or of the status line: console
// window, a fresh virtual screen in the terminal colours.
void ScreenRelayout();

// Opens the line again with the configured port and line settings.
void ReopenPort();
