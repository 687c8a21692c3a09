// krterm: the terminal program's entry point.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/startup.h"
#include "kr_version.h"
#include "rexx/script_run.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
      "Usage: krterm [NOFIFO | /Sscript]\n"
      "       krterm --help | --version\n"
      "\n"
      "A full-screen terminal for serial ports, modems and socket lines.\n"
      "It reads and writes KR.CFG in the current directory (created when missing).\n"
      "\n"
      "  NOFIFO      keep the serial port's receive FIFO off\n"
      "  /Sscript    run the REXX script at start-up\n"
      "\n"
      "Environment:\n"
      "  KRTERM_COMn       device path for COMn (default /dev/ttyS<n-1>)\n"
      "  KRTERM_HEADLESS   when set, run without a terminal (scripted runs)\n"
      "  KRTERM_DATA       a directory holding KEYLIST and KR.MDM\n"
      "\n"
      "See krterm(1) and krterm-files(5).\n");
}

}  // namespace

int main(int argc, char** argv) {
  // NOFIFO and /S are the program's own arguments; the rest of the command
  // line is left to them, but a word that looks like an option is refused.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("krterm (Kestrune) %s\n", KR_VERSION);
      return 0;
    }
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "krterm: unknown option %s\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }
  ScriptingInstall();
  StartupOptions options;
  options.headless = std::getenv("KRTERM_HEADLESS") != nullptr;
  KrtermMain(argc, argv, options);
}
