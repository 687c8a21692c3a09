// Protocol descriptor files ("*.EXT"): each describes one more protocol
// program as seven text lines: name, program file, hot key, a number (not
// used), send arguments, receive arguments, auto-receive string.
#pragma once

#include <string>
#include <vector>

struct ProtocolDescriptor {
  std::string name;     // up to 79 characters
  std::string program;  // up to 29 characters
  char hotkey = 0;
  std::string sendArgs, receiveArgs, autoReceive;  // up to 79 characters each
};

// Reads a descriptor's text; false when it lacks a name or a program line.
// Line ends may be LF or CR LF.
bool ParseProtocolDescriptor(const std::string& text, ProtocolDescriptor* out);

// The descriptor files of a directory (names ending in ".EXT" in any letter
// case), sorted by name.
std::vector<std::string> ProtocolDescriptorFiles(const std::string& dir);

// Adds an entry for each descriptor file whose program is found and whose
// name the table lacks: the program's directory first, then the directory
// the program started in when that is another.
void ProtocolTableAddDescriptors();
