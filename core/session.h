// The terminal threads, their gates, pause and resume, the break routine and
// the orderly shutdown.
#pragma once

#include <atomic>
#include <functional>

#include "platform/event.h"

// Gates, created posted: received data may be shown / the status line may be
// redrawn / keys may be read and acted on.
extern Event RxGate;
extern Event StatusGate;
extern Event KeyGate;

// Set to end the terminal threads (shutdown, tests).
extern std::atomic<bool> ExitRequested;

// Parks the display, status and command threads at their gates and returns
// once each of them (other than the caller) has parked and the virtual screen
// is flushed: from then on the caller owns the emulation, the line builder
// and the screen until TerminalResume.
void TerminalPause();
void TerminalResume();

// Work for the command thread from the other threads (a download started by
// the far side, found by the display thread): queued in order, the command
// thread woken, and run by it between keys.
void SessionPost(std::function<void()> work);
// Runs what was posted, in order; called by the command thread (or code it
// runs while it waits).  True when something ran.
bool SessionRunPosted();

// Creates the terminal threads (status, display, command, screen).
void SessionStartThreads();
// Ends them and waits for them (tests; the program's exit ends the process).
void SessionStopThreads();

// During a file transfer the status and screen threads drop to the idle
// class so the transfer has the processor; afterwards they come back.
void SessionTransferPriorities(bool transferring);

// SIGTERM and SIGHUP, on the signal thread: the close-down and the exit are
// asked of the command thread, which owns the screen and runs them between
// keys (or in a script's wait) with the display and status threads parked.
// When it has not taken them within a few seconds (a transfer, a program it
// started or a menu holds it), the signal thread ends the display, status
// and screen threads and runs them itself.  Does not return.
[[noreturn]] void SessionExitOnSignal();

// Ctrl-C / Ctrl-Break: halts a running script, else sends 0x03 to the line.
void OnBreakSignal();
// The orderly shutdown; does not return.  Exit code exitCode (0 unless a
// script's ExitKR names one).  A failure inside it that asks for the exit
// again ends the process at once with exit code 1, the terminal given back.
[[noreturn]] void ExitProgram(int exitCode = 0);
// True once the shutdown has begun.
bool ExitInProgress();
// Gives the terminal back, writes the message to the standard error stream
// and ends the process with exit code 1: the end for a failure during the
// shutdown, when there is no screen left to report on.
[[noreturn]] void ExitAfterFailure(const char* message);
// The close-down before ExitProgram: whole screen window, bottom row cleared,
// port closed with its own settings back, scroll-back closed.
void SessionCloseDown();
