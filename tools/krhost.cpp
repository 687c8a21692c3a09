// krhost: the bundled local host.  Listens on a Unix-domain socket and gives
// each client in turn a shell on a pseudo-terminal, so krterm can run
// against Port 9 without a modem.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kr_version.h"
#include "platform/pty_host.h"

namespace {

// The terminal type that describes each emulation, by its number: TTY is a
// plain printing terminal; OS2You and 0+ Avatar take the ANSI sequences.
constexpr const char* kEmulationTerms[] = {"dumb", "krterm-ansi", "krterm-ansi", "krterm-vt102", "krterm-ansi"};
// Taken from the array's length, so --emulation accepts exactly 0 to 4, one number per entry of
// kEmulationTerms.
constexpr int kEmulationCount = sizeof kEmulationTerms / sizeof kEmulationTerms[0];

// The terminal types krterm tells a telnet host, and our descriptions of
// those emulations (compiled into the --terminfo directory).
const std::vector<PtyHostTermName> kOwnTermNames = {
    {"ansi", "krterm-ansi"}, {"vt102", "krterm-vt102"}, {"avatar", "krterm-ansi"}, {"dumb", "dumb"}};

// Prints to stdout for --help and to stderr when the arguments are refused.
void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: krhost SOCKET_PATH [--telnet] [--shell COMMAND] [--emulation N | --term NAME]\n"
               "              [--terminfo DIR] [--erase bs|del] [--locale NAME]\n"
               "       krhost --help | --version\n"
               "  Listens on SOCKET_PATH (mode 0600; the directory is created with mode 0700)\n"
               "  and runs a login shell ($SHELL, else /bin/bash) for each client, one at a\n"
               "  time, on an 80x24 pseudo-terminal.  --shell runs COMMAND through /bin/sh -c\n"
               "  instead.  The shell gets TERM for krterm's emulation N (0 TTY: dumb; 1 ANSI,\n"
               "  2 OS2You, 4 0+ Avatar: krterm-ansi; 3 VT-102: krterm-vt102), or NAME\n"
               "  (default dumb); TERMINFO=DIR where those descriptions are compiled; the\n"
               "  erase character the Backspace key sends (BS or DEL; default the system's);\n"
               "  LANG=NAME (default C) with every LC_* variable removed.\n"
               "  --telnet: clients speak telnet (krterm's socket line named \"telnet:PATH\");\n"
               "  the shell's terminal takes the size the client tells and follows its\n"
               "  changes, and TERM is the terminal type it tells (with --terminfo, krterm's\n"
               "  ansi, avatar and vt102 become krterm-ansi and krterm-vt102); what the\n"
               "  options above say is used when it tells nothing within a second.\n"
               "  SIGTERM or SIGINT ends it and removes the socket.\n");
}

}  // namespace

// Arguments are handled left to right, so --help or --version ends the program only if no earlier
// argument was refused; an option that takes a value consumes the next argument through the ++i
// below.
int main(int argc, char** argv) {
  PtyHostOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Null for the last argument, so an option that needs a value cannot take it and, since it
    // starts with '-', ends in the usage error.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("krhost (Kestrune) %s\n", KR_VERSION);
      return 0;
    }
    bool taken = true;
    if (value && std::strcmp(arg, "--shell") == 0) {
      options.shellCommand = value;
    } else if (std::strcmp(arg, "--telnet") == 0) {
      options.telnet = true;
      // --telnet takes no value; continue skips the ++i that would swallow the next argument.
      continue;
    } else if (value && std::strcmp(arg, "--term") == 0) {
      options.term = value;
    } else if (value && std::strcmp(arg, "--emulation") == 0) {
      char* end;
      long n = std::strtol(value, &end, 10);
      // The value must be non-empty, all digits, and in range: "3" selects krterm-vt102, while "",
      // "3x" and "5" are refused.
      taken = *value && !*end && n >= 0 && n < kEmulationCount;
      if (taken) options.term = kEmulationTerms[n];
    } else if (value && std::strcmp(arg, "--terminfo") == 0) {
      options.terminfoDir = value;
    } else if (value && std::strcmp(arg, "--locale") == 0) {
      options.locale = value;
    } else if (value && std::strcmp(arg, "--erase") == 0) {
      taken = std::strcmp(value, "bs") == 0 || std::strcmp(value, "del") == 0;
      // "bs" gives BS (0x08), "del" gives DEL (0x7F); any other word is refused by the check above
      // and the program exits before the stored byte is used.
      options.eraseChar = value[0] == 'b' ? 0x08 : 0x7F;
    } else {
      taken = false;
    }
    if (taken) {
      ++i;
    } else if (arg[0] != '-' && !options.socketPath) {
      options.socketPath = arg;
    } else {
      PrintUsage(stderr);
      return 2;
    }
  }
  if (!options.socketPath) {
    PrintUsage(stderr);
    return 2;
  }
  // Clients' terminal type names are mapped to krterm's own descriptions only when both --telnet
  // and --terminfo were given, because only then are those descriptions compiled.
  if (options.telnet && options.terminfoDir) options.termNames = kOwnTermNames;
  // The program's exit status is what the host loop returns.
  return PtyHostRun(options);
}
