// Starting other programs from the terminal: one command line, the
// interactive command processor, the editor; the error screen for a program
// that could not be started; the fatal file-error report; small helpers.
#pragma once

#include <cstdio>
#include <string>

#include "platform/text_format.h"  // FormatThousands

// The directory shells and commands started by "DOS" run in (a full path);
// the current directory at start-up until the user chooses another.
extern std::string WorkDir;

// Runs a command line through the command processor and waits; the terminal
// is handed to the child and taken back.  0, or -1 when it could not start;
// exitStatus, when given, receives the processor's exit status.  A lineFd of
// 0 or more (the open line) is the program's standard input and output.
int RunProgram(const std::string& commandLine, int* exitStatus = nullptr, int lineFd = -1);
void ShellError();
// The "DOS" command: text is what follows "DOS" (":cmd" runs one command,
// empty opens the command processor).
void ShellEscape(const std::string& text);
// Runs the editor on a file (asks for the name when it is empty); an editor
// the command processor cannot find or run is reported in a window.
void EditFile(const std::string& name);
// Reports a missing or failed stream of the given kind and ends the program;
// otherwise returns 0.
int FileError(FILE* stream, const char* kind);
// The report itself: "Sorry: ERROR while using <kind> file", "Aborting...",
// a two-second pause, the close-down and the orderly exit (at once, with exit
// code 1, when the exit is already running).  The key subsystem's files end
// the program through it too.
[[noreturn]] void FileErrorExit(const char* kind);
bool FileExists(const std::string& name);

// The editor a new configuration names: $VISUAL or $EDITOR when set, else
// the first of the usual editors that exists.
std::string DefaultEditor();
