// Starting other programs and waiting for them: a command line through the
// command processor, the interactive command processor, or a program with
// its arguments given one by one (no shell involved).
#pragma once

#include <string>
#include <vector>

// The command processor: $COMSPEC when set, else /bin/sh.
std::string CommandProcessor();

// Runs "processor -c commandLine" in dir (empty = the current directory) and
// waits.  Returns the child's exit status, or -1 when it could not be started.
int ChildRunCommandLine(const std::string& commandLine, const std::string& dir);
// The same with the open line lineFd as the child's standard input and
// standard output (an external protocol program); its standard error stays.
int ChildRunCommandLineOnLine(const std::string& commandLine, const std::string& dir, int lineFd);
// Runs the command processor without arguments in dir and waits.
int ChildRunInteractive(const std::string& dir);
// Runs argv[0] (searched in PATH) with its arguments, no shell, and waits.
int ChildRunArgv(const std::vector<std::string>& argv, const std::string& dir);

// A text quoted for the command processor so that it stays one argument,
// whatever blanks or metacharacters it holds.
std::string ShellQuote(const std::string& text);

// True when a program of that name can be run (a path, or found in PATH).
bool ProgramExists(const std::string& name);

// While the terminal is handed to a child: plain text to the terminal, and
// the wait for any key (raw mode just for that read).
void TerminalWritePlain(const std::string& text);
void TerminalWaitAnyKey();
