// The printer: a pipe to the command in KRTERM_PRINTER (default "lpr").
#pragma once

#include <cstdio>

// Starts the printer command and returns the stream that feeds it, or null
// when the command is not found or cannot be started.
FILE* PrinterOpen();
// Ends the stream and waits for the printer command.
void PrinterClose(FILE* printer);
