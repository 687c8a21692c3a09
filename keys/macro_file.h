// The macro file: one 103-byte record per key of KEYLIST holding the key's
// name, its macro text and its code; and the help file (.MHF) beside it that
// tells, for each command, the key whose macro runs it.
#pragma once

#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct MacroRecord {
  char KeyName[20];  // from KEYLIST, NUL-terminated
  char Text[81];     // at most 80 characters; empty when the key has no macro
  uint16_t KeyCode;  // little-endian in the file
};
#pragma pack(pop)
static_assert(sizeof(MacroRecord) == 103, "a macro record is 103 bytes in the file");

constexpr int kMacroMax = 150;
constexpr int kMacroTextMax = 80;

struct MacroState {
  MacroRecord records[kMacroMax];
  int count = 0;
  // Records past the 150th of a longer file: not shown or edited, but written
  // back unchanged after the others so the file loses nothing.
  std::string extra;
  // The file was read: only then is there anything to write back (an exit
  // during start-up must not replace the user's file with an empty one).
  bool loaded = false;
  // Runs a braced command of a macro (installed by the core).
  void (*runCommand)(const char* name) = nullptr;
};

extern MacroState gMacros;

// The configured macro file (gConfig.Options.MacroFile, "KR.MAC" when empty)
// and its help file, as found on disk or as they would be created.
std::string MacroFilePath();
std::string MacroHelpFilePath();

// Loads the macro file.  When it does not exist a new one is made from
// KEYLIST with the key set that chooseKeySet returns (called after KEYLIST
// was read and the file created), then loaded, and the help file written.
// MacroLoad (macro_screens.h) passes the key-set choice menu.
void MacroLoadWith(int (*chooseKeySet)());
// Makes a new macro file with key set `set`, loads it and writes the help file.
void MacroNewFile(int set);
// Writes every record (and the kept extra records) to the macro file.
void MacroSave();

// The first record with the code / with the key name (case ignored), or null.
MacroRecord* MacroFindByCode(uint16_t code);
MacroRecord* MacroFindByName(const char* name);
// The key name KEYLIST gives the code, "" when unlisted (exit when KEYLIST is missing).
std::string MacroKeyName(uint16_t code);

// Replaces the text of every record by the key set's binding for its code.
void MacroApplyKeySet(int set);
// Copies text into the record, cut at 80 characters.
void MacroSetText(MacroRecord* record, const char* text);

// Writes the help file: "command=key name" for the first command of each macro.
void MacroWriteHelpFile();
// The key name the help file gives the command, or "<Undefined!>".
std::string MacroKeyForCommand(const char* command);
