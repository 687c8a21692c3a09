// Running an external protocol entry: its commands expanded, the port
// reader suspended, each program started through the program launcher with
// the line as its standard input and output, the reader resumed.
#pragma once

#include <string>
#include <vector>

// The descriptor number the line has in the program (its standard input,
// which is also its standard output).
constexpr int kLineHandleInProgram = 0;

// The program launcher, installed by the core at start-up: runs a command
// line with lineFd as the program's standard input and output, the
// terminal handed to it meanwhile; returns 0, or -1 when it could not be
// started, and the program's exit status in *exitStatus.  shellError shows
// the error screen for a program that could not be started.
using ExternalLauncher = int (*)(const std::string& commandLine, int lineFd, int* exitStatus);
void ExternalSetLauncher(ExternalLauncher launch, void (*shellError)());

// Runs command1 and then command2, each when not empty, expanded with the
// port, the speed, the names (%2) and the line's handle.  0 when every
// program started and ended with exit status 0; 1 otherwise, also when no
// line is open or no launcher is installed.  When a program could not be
// started the shell-error screen is shown.
int ExternalRunCommands(const std::string& command1, const std::string& command2,
                        const std::vector<std::string>& names);
