// krhost: the bundled local host.  Listens on a Unix-domain socket and gives
// each client in turn a shell on an 80x24 pseudo-terminal, so krterm can run
// against Port 9 without a modem.
#include <cstdio>
#include <cstring>

#include "platform/pty_host.h"

static void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: krhost SOCKET_PATH [--shell COMMAND] [--term NAME]\n"
               "  Listens on SOCKET_PATH (mode 0600; the directory is created with mode 0700)\n"
               "  and runs a login shell ($SHELL, else /bin/bash) for each client, one at a\n"
               "  time, on an 80x24 pseudo-terminal.  --shell runs COMMAND through /bin/sh -c\n"
               "  instead.  --term sets TERM for the shell (default ansi).  SIGTERM or SIGINT ends it and removes the socket.\n");
}

int main(int argc, char** argv) {
  PtyHostOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--shell") == 0 && i + 1 < argc) {
      options.shellCommand = argv[++i];
    } else if (std::strcmp(argv[i], "--term") == 0 && i + 1 < argc) {
      options.term = argv[++i];
    } else if (argv[i][0] != '-' && !options.socketPath) {
      options.socketPath = argv[i];
    } else {
      PrintUsage(stderr);
      return 2;
    }
  }
  if (!options.socketPath) {
    PrintUsage(stderr);
    return 2;
  }
  return PtyHostRun(options);
}
