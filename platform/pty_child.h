// A program on a pseudo-terminal of its own: started with its arguments one
// by one (no shell involved), its window size set, and ended with a hang-up.
// The local host's shells and the virtual modem's ssh calls run this way.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct PtyChildOptions {
  std::vector<std::string> argv;         // argv[0]: a path, or a name searched in PATH
  std::vector<std::string> environment;  // the child's whole environment, "NAME=VALUE"
  std::string dir;                       // entered first when not empty
  std::string dirFailureNote;            // written on the terminal when dir cannot be entered (the run goes on)
  int eraseChar = -1;                    // the terminal's erase character; -1: the system's own
  int columns = 80;
  int rows = 24;
};

struct PtyChild {
  pid_t pid = -1;
  int master = -1;  // non-blocking, close-on-exec; the caller closes it
};

// Starts the program on a new pseudo-terminal (in the system's default
// modes, which the program may change) as the leader of a session of its
// own.  Returns 0, or the errno of what failed: the program not found or
// not runnable, or no terminal; nothing is left running then.  The child's
// signals are back to their defaults and none is blocked.
int PtyChildStart(const PtyChildOptions& options, PtyChild* child);

// Sets the terminal's window size; the program gets SIGWINCH.
bool PtyChildSetSize(int master, int columns, int rows);

// True (and the child reaped) when it has ended.
bool PtyChildReap(pid_t pid);

// Ends a child not yet reaped: SIGHUP to its process group and to it, then
// SIGKILL when it has not ended within graceMs; it is reaped either way.
// The caller closes the master, before or after.
void PtyChildEnd(pid_t pid, int graceMs);
