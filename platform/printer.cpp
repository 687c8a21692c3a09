// The printer as a pipe to a command.
#include "platform/printer.h"

#include <cstdlib>
#include <string>

#include "platform/child_process.h"

FILE* PrinterOpen() {
  const char* command = std::getenv("KRTERM_PRINTER");
  std::string line = command && *command ? command : "lpr";
  // A command that is not there is told as a printer that cannot be opened,
  // not as a shell's complaint on the screen.
  if (!ProgramExists(line.substr(0, line.find(' ')))) return nullptr;
  return popen(line.c_str(), "w");
}

void PrinterClose(FILE* printer) {
  if (printer) pclose(printer);
}
