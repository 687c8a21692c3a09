// The state scripts share with the program: what the script functions keep
// between calls and between scripts (time-out, echo-back, pacing, local-only,
// the transfer file list), the run flags, and
// the small readers every function uses (caret notation, numbers, flags).
#pragma once

#include <atomic>
#include <string>

struct ScriptState {
  int timeout = 60;        // seconds of key, string and prompt waits; 0 = none
  bool echoBack = false;   // characters read from the port are sent back
  int pacing = 0;          // ms before each character SendKR/DiseKR send
  bool localOnly = false;  // nothing goes to the port; reads use the keyboard
  std::atomic<bool> running{false};
  std::atomic<bool> haltRequested{false};
  bool chainPending = false;  // DialKR connected an entry with a script
  std::string transferList;   // file list for the transfer front end
};
// The "Dialer..." keywords work on the phone book's selected slot
// (gPhoneBook.selected), which the dialer also sets on a connection.

extern ScriptState gScript;

// "^M" is a carriage return, "^[" an escape, "^^" one caret; any other
// character stands for itself.  A caret at the very end stands for itself.
std::string CaretDecode(const std::string& text);
// The decimal integer a text begins with (leading blanks and a sign
// allowed; "5.0" is 5); a text that does not begin with one is 0.
long ScriptNumber(const std::string& text);
// "ON", "TRUE" or "1" in any letter case: true; anything else false.
bool ScriptFlag(const std::string& text);
// Puts the state back to its start values (tests).
void ScriptStateReset();
