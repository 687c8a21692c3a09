// The learn recorder: writes a script from what the user types against what
// the remote system showed just before.  Each step (ended by Enter) becomes a
// FindKR line with the last characters received before typing began, a
// DelayKR line and a SendKR line with what was typed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Starts learning into a file already open for writing: the header, a fresh
// state, the key name for the status line.  The recorder owns the file.
void LearnStart(std::FILE* file);
// Writes the closing line and closes the file.
void LearnStop();
bool LearnActive();
// After each key the command thread handled.
void LearnRecordKey(uint16_t code);
// For each received character the display thread passes on.
void LearnRecordReceived(uint8_t ch);
// The LEARN SCRIPT command: stops learning, or asks for a file name and
// starts it.
void LearnCommand();
// Starts learning into the named script (the dialer, for an entry marked to
// be learned); nothing when the file cannot be created.
void LearnStartFile(const char* name);
// A text in caret notation inside a double-quoted REXX string: control
// characters as "^" and the character 64 higher, a caret doubled, a double
// quote doubled.
std::string LearnQuote(const std::string& text);
