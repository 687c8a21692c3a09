// Entries of the protocol table added by the program itself: the programs
// it finds and the descriptor files.
#pragma once

#include <string>

// Index of the first free entry (empty name), or -1 when all are taken.
int FindFreeProtocolEntry();
bool ProtocolNameExists(const std::string& name);

struct ProtocolEntryText {
  std::string name;
  char hotkey = 0;
  int promptFilename = 0;
  const char* autoReceive = nullptr;  // null leaves the free entry's text
  std::string receiveCommand, sendCommand;
};

// Adds an entry unless one of that name exists (a user's entry of the same
// name stays as it is).  The first free entry takes it; a full table is left
// alone, and so is an entry whose commands do not fit their fields (a cut
// command would run something else); a longer name or auto-receive text is
// cut to its field.  Both second commands become empty.  True when the entry
// was added.
bool ProtocolEntryAdd(const ProtocolEntryText& entry);
