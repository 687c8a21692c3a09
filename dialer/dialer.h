// The dialer: dials the marked entries of the phone book one after another
// through a Hayes-style modem, reads the modem's answer line, and redials in
// a cycle until an entry connects or the user stops.  A connection switches
// the line, emulation, duplex and protocol to the entry's settings, counts
// the call, and leaves the post-connect action for the caller.
#pragma once

#include <cstdint>
#include <string>

#include "dialer/phone_book.h"

// Dials the marked slots in cyclic order from startIndex; the dial panel sits
// below a list of pageSize lines.  At least one slot must be marked.  Returns
// 1 when an entry connected, 0 when dialling stopped without a connection.
int Dial(int startIndex, int pageSize);

// Sends one number to the modem: upper-cased in place, letters A to J
// replaced by their dialing codes (caret notation), DialPacing after each
// character.
void DialNumber(char* number);
// A number the virtual modem dials over the network (it holds ':' or '/', or
// a letter that is neither a dialing code A to J nor a dial modifier P, R,
// S, T, W): sent as it stands, without upper-casing or codes.
bool NumberIsNetworkAddress(const char* number);

// What one answer line of the modem means, tested in this order against the
// configured strings (upper-cased; an empty string matches every line):
// "BUSY", ConnectMessage, NoConnect1..4, ModemError.
enum class AnswerKind { None, Busy, Connect, NoConnect, Error };
struct AnswerMatch {
  AnswerKind kind = AnswerKind::None;
  std::string message;  // the last-attempt message for Busy, NoConnect, Error
};
AnswerMatch MatchAnswer(const std::string& line, const std::string& entryName);
// The speed a connection runs at: the entry's, replaced by the last of 1200
// ... 115200 found in the answer line.
int32_t ConnectSpeedFromAnswer(const std::string& line, int32_t entrySpeed);

// What a connection leaves for the caller, taken (and cleared) by it.
// The entry's script when it connected with mark 1 ("" when none).
std::string DialerTakeConnectScript();
// The connected entry's password, sent by the PASSWORD command.
const std::string& DialerLogonPassword();

// An entry with mark 2 that connects starts the learn recorder on its script
// name instead of running a script; the scripting layer installs the start.
void DialerSetLearnStarter(void (*start)(const char* scriptName));

// The dialer's pauses (the line settling, the answer wait, the redial wait
// and the connect signal) go through this sleep; null restores SleepMs.
// Tests pass a shorter one so that a dial run takes no real seconds.
void DialerSetSleepFunction(void (*sleep)(int ms));

// The dialer's state, owned by the command thread.
struct DialerState {
  std::string connectScript;  // the post-connect script name, "" when none
  std::string logonPassword;  // the connected entry's password
  std::string lastAttempt;    // the panel's last-attempt message
  int panelTop = 1;           // screen row of the dial panel's top bar
  void (*learnStarter)(const char* scriptName) = nullptr;
  void (*sleep)(int ms) = nullptr;
};
extern DialerState gDialer;
