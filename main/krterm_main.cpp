// krterm: the terminal program's entry point.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/startup.h"
#include "rexx/script_run.h"

namespace {

void Usage() {
  std::printf(
      "Usage: krterm [NOFIFO | /Sscript]\n"
      "\n"
      "A full-screen terminal for serial ports, modems and socket lines.\n"
      "It reads and writes KR.CFG in the current directory (created when missing).\n"
      "\n"
      "  NOFIFO      keep the serial port's receive FIFO off\n"
      "  /Sscript    run the REXX script at start-up\n"
      "\n"
      "Environment:\n"
      "  KRTERM_COMn       device path for COMn (default /dev/ttyS<n-1>)\n"
      "  KRTERM_HEADLESS   when set, run without a terminal (scripted runs)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage();
    return 0;
  }
  ScriptingInstall();
  StartupOptions options;
  options.headless = std::getenv("KRTERM_HEADLESS") != nullptr;
  KrtermMain(argc, argv, options);
}
