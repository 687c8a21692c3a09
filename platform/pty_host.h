// The local host behind a socket line: listens on a Unix-domain socket and,
// for each client in turn, runs a shell on a fresh pseudo-terminal and relays
// bytes both ways.  When the shell ends the client is disconnected (carrier
// drop); when the client goes away the shell gets SIGHUP.
#pragma once

struct PtyHostOptions {
  const char* term = "dumb";           // TERM given to the shell
  const char* terminfoDir = nullptr;   // TERMINFO given to the shell; null: left as it is
  const char* locale = "C";            // LANG given to the shell; the LC_* variables are removed
  int eraseChar = -1;                  // the terminal's erase character; -1: the system's own
  const char* socketPath = nullptr;
  const char* shellCommand = nullptr;  // run through /bin/sh -c; null: login shell
  int columns = 80;
  int rows = 24;
};

// Serves clients until SIGTERM, SIGINT or SIGHUP, then removes the socket
// file.  Returns the process exit code (0, or 1 when it cannot listen).
int PtyHostRun(const PtyHostOptions& options);
