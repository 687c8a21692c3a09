// The local host behind a socket line: listens on a Unix-domain socket and,
// for each client in turn, runs a shell on a fresh pseudo-terminal and relays
// bytes both ways.  When the shell ends the client is disconnected (carrier
// drop); when the client goes away the shell gets SIGHUP.
#pragma once

#include <vector>

// A terminal type a telnet client tells, and the TERM the shell gets for it.
struct PtyHostTermName {
  const char* told;
  const char* term;
};

struct PtyHostOptions {
  const char* term = "dumb";           // TERM given to the shell
  const char* terminfoDir = nullptr;   // TERMINFO given to the shell; null: left as it is
  const char* locale = "C";            // LANG given to the shell; the LC_* variables are removed
  int eraseChar = -1;                  // the terminal's erase character; -1: the system's own
  const char* socketPath = nullptr;
  const char* shellCommand = nullptr;  // run through /bin/sh -c; null: login shell
  int columns = 80;
  int rows = 24;
  // Clients speak telnet: the shell's TERM is the terminal type the client
  // tells (renamed by termNames), its size the window size it tells, and
  // later sizes resize its terminal.  term, columns and rows are used when
  // the client tells nothing within a second.
  bool telnet = false;
  std::vector<PtyHostTermName> termNames;
};

// Serves clients until SIGTERM, SIGINT or SIGHUP, then removes the socket
// file.  Returns the process exit code (0, or 1 when it cannot listen).
int PtyHostRun(const PtyHostOptions& options);
