// What the emulations ask of the program around them, besides drawing on the
// virtual screen and telling the line builder: bytes for the remote system
// (replies to its requests and the codes of keys) and the bell.  The core
// installs the host that writes to the port and sounds the speaker; tests
// install one that records.  Until a host is installed nothing is sent and
// no bell sounds.
#pragma once

#include <string>

class EmuHost {
 public:
  virtual ~EmuHost() = default;
  // A reply to a request of the remote system (answerback, device and cursor
  // reports) in the caret notation of the port's send-string operation, with
  // pacingMs after each step.  Replies go out in order while the screen goes
  // on; one the host has no room for is dropped.
  virtual void Reply(const std::string& /*text*/, int /*pacingMs*/) {}
  // The codes of a key, taken byte for byte (no caret notation), sent before
  // the call returns with pacingMs after each byte.
  virtual void SendKey(const std::string& /*bytes*/, int /*pacingMs*/) {}
  // The bell; after a bell that sounds, the screen holds for pauseMs.
  virtual void Bell(int /*pauseMs*/) {}
};

// Installs the host the emulations use from now on; null installs the one
// that does nothing.  The host must outlive its installation.
void EmuSetHost(EmuHost* host);
// The host installed now.
EmuHost& EmuCurrentHost();
