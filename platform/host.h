// The host that presents the display and feeds the keyboard: the terminal
// host on ncursesw, or the headless host (no terminal at all) for tests and
// scripted runs.
#pragma once

#include <string>

enum class HostKind { Terminal, Headless };

// Starts the host.  The terminal host needs a terminal on stdin/stdout and
// returns false without one.  The headless host always starts.
bool HostStart(HostKind kind);
// Stops the host and, for the terminal host, restores the terminal exactly as
// it was found.  Safe to call more than once, and from a signal-handling thread.
void HostStop();
// The one fatal end: gives the terminal back, writes "krterm: message" to the
// standard error stream and ends the process with exit code 1 at once.  It
// uses _exit: static destructors run while other threads still wait on their
// events would hang the process.
[[noreturn]] void HostFatalExit(const std::string& message);
HostKind HostCurrentKind();
bool HostRunning();

// Hands the terminal to a child program and takes it back (curses end and
// restart); the display is presented again in full afterwards.
void HostSuspend();
void HostResume();

// Terminal bell (nothing in the headless host) and window title.
void HostBell();
// How many times the bell was asked for since the program started, in
// either host (tests count the bells of the headless host with it).
int HostBellCount();
void HostSetTitle(const char* title);

// Rows of the real terminal (the headless host reports 50).
int HostTerminalRows();
