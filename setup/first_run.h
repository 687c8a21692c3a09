// The first-run dialogue that creates KR.CFG from the modem database, the
// modem list, the modem menu's "Install new modem...", and the one-time
// programming string a chosen modem may leave for the terminal's start.
#pragma once

#include <string>

struct FirstRunOptions {
  std::string editor;   // the editor a new configuration names
  int screenRows = 25;  // the console's height, for the screen-information block
};

// The dialogue: device, modem, speed and colour scheme, then every other
// field at its first-run value, KR.CFG written, and the choice between
// "Load Kestrune" and "Edit Configuration" (which opens the configuration
// screen before returning).  A missing KR.MDM ends the program with exit
// code 1 after "Unable to find KR.MDM, exiting...".
void FirstRunSetup(const FirstRunOptions& options);

// The list "Other modem not listed" and every entry of KR.MDM on the box from
// column left to 60, rows top to left + height; returns the chosen number (0
// for "Other modem not listed"), -1 for Escape or when KR.MDM cannot be read.
int ModemList(int left, int top, int height);

struct ModemEntry;
// Copies a modem entry's settings into the record; the hang-up string only
// when withHangup is set (a first run keeps the standard one).
void ModemEntryToConfig(const ModemEntry& entry, bool withHangup);

// The modem menu's " Install new modem...": the chosen entry's settings,
// hang-up string included, replace the modem settings of the record.
void InstallModem();

// The programming string the last chosen modem entry carries (caret
// notation); empty when it has none.  Taking it empties it, so it is offered
// once.
std::string ModemProgramTake();
// Sets it (the dialogue and InstallModem do; tests too).
void ModemProgramSet(const std::string& program);
