// The terminal host: presents the display on the real terminal with
// ncursesw and decodes the terminal's input into keys, mouse events and the
// break.  host.cpp chooses between it and the headless host.
#pragma once

// Needs a terminal on stdin and stdout; false without one.
bool TerminalHostStart();
void TerminalHostStop();
void TerminalHostSuspend();
void TerminalHostResume();
void TerminalHostBell();
void TerminalHostSetTitle(const char* title);
int TerminalHostRows();
