// Protocol programs the user has: where they are found, and the protocol
// table entries added at each start for those present.
#pragma once

#include <string>
#include <vector>

// The directory of the running program, where protocol programs and
// descriptor files are looked for first.  Tests set another one; an empty
// text goes back to the running program's own directory.
void ProtocolProgramDirSet(const std::string& dir);
std::string ProtocolProgramDir();

// The path to run for a program name: a name with a '/' when that file is an
// executable; otherwise the first executable file of that name in the
// program's directory, its protocol/ folder, then the directories of PATH.
// Empty when there is none.
std::string LocateProtocolProgram(const std::string& name);

// The path as it stands at the head of a command line (quoted when it holds
// characters the command processor would take apart).
std::string ProtocolProgramWord(const std::string& path);

// Adds, in order, an entry for every known protocol program that is found:
// the classic programs, then the transfer programs of this system's users
// (the Zmodem, Ymodem and Xmodem programs rz/sz, rb/sb, rx/sx and kermit).
void ProtocolTableAddPrograms();
