// The ways the key subsystem ends the program when a file it cannot do
// without fails.
#pragma once

// Writes message on the console (and, for the record, on standard error),
// restores the terminal and ends the program with exit code 1.
[[noreturn]] void KeysFatalExit(const char* message);

// The file error report: "Sorry: ERROR while using <kind> file", "Aborting...",
// a two-second pause, the close-down and the orderly exit.
[[noreturn]] void KeysFileError(const char* kind);
