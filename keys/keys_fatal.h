// The ways the key subsystem ends the program when a file it cannot do
// without fails.
#pragma once

// Writes message on the console (and, for the record, on standard error),
// restores the terminal and ends the program with exit code 1.
[[noreturn]] void KeysFatalExit(const char* message);

// A file of the key subsystem failed: runs the file-error exit the core
// installed (its report, close-down and orderly exit); without one, ends the
// program at once with exit code 1 and "Sorry: ERROR while using <kind> file".
[[noreturn]] void KeysFileError(const char* kind);
void KeysSetFileErrorExit(void (*exit)(const char* kind));
