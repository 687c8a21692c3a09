// Adding entries to the protocol table.
#include "transfer/external_table.h"

#include <cstring>

#include "config/config.h"

int FindFreeProtocolEntry() {
  for (int i = 0; i < kProtocolCount; ++i)
    if (gConfig.ExternalProtocols[i].Name[0] == '\0') return i;
  return -1;
}

bool ProtocolNameExists(const std::string& name) {
  for (const ProtocolEntry& e : gConfig.ExternalProtocols)
    if (CONFIG_TEXT(e.Name) == name) return true;
  return false;
}

bool ProtocolEntryAdd(const ProtocolEntryText& entry) {
  ProtocolEntry probe;
  // Strict less-than leaves room for the closing NUL; a command that is too long is refused rather
  // than cut, unlike the name.
  auto fits = [](const std::string& text, size_t field) { return text.size() < field; };
  if (entry.name.empty() || !fits(entry.receiveCommand, sizeof probe.ReceiveCommand1) ||
      !fits(entry.sendCommand, sizeof probe.SendCommand1))
    return false;
  // The name and the auto-receive text are cut to their fields.
  std::string name = entry.name.substr(0, sizeof probe.Name - 1);
  // The check uses the cut name, so two long names that share their leading characters count as
  // the same.
  if (ProtocolNameExists(name)) return false;
  int free = FindFreeProtocolEntry();
  if (free < 0) return false;
  ProtocolEntry& e = gConfig.ExternalProtocols[free];
  CONFIG_SET_TEXT(e.Name, name.c_str());
  e.Hotkey = entry.hotkey;
  e.PromptFilename = static_cast<int16_t>(entry.promptFilename);
  // A null auto-receive text keeps whatever the free slot already held.
  if (entry.autoReceive) CONFIG_SET_TEXT(e.AutoReceive, entry.autoReceive);
  CONFIG_SET_TEXT(e.ReceiveCommand1, entry.receiveCommand.c_str());
  CONFIG_SET_TEXT(e.SendCommand1, entry.sendCommand.c_str());
  // The second commands are emptied, so nothing left in the slot runs after the first.
  e.ReceiveCommand2[0] = '\0';
  e.SendCommand2[0] = '\0';
  return true;
}
