// Fuzz target: arbitrary bytes as a protocol descriptor file (*.EXT), read
// and added to the protocol table as the program adds a descriptor whose
// program it found, then both commands of the new entry expanded as a
// transfer would.  A descriptor that parses must have a name and a program,
// every line cut to its room and free of NUL; the table's texts must stay
// terminated; and an added entry must be the only one of its name and carry
// the descriptor's hot key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config.h"
#include "transfer/external_command.h"
#include "transfer/external_descriptor.h"
#include "transfer/external_discovery.h"
#include "transfer/external_table.h"
#include "transfer/front_end.h"

namespace {

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The table as a start of the program leaves it: the built-in entries and
// the programs found on this machine.
const Config& StartTable() {
  static const Config* table = [] {
    ConfigSetCreationDefaults(0, 25);
    ProtocolTableBuildDefaults();
    return new Config(gConfig);
  }();
  return *table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ProtocolDescriptor d;
  if (!ParseProtocolDescriptor(text, &d)) return 0;
  if (d.name.empty() || d.name.size() > 79 || d.program.empty() || d.program.size() > 29 ||
      d.sendArgs.size() > 79 || d.receiveArgs.size() > 79 || d.autoReceive.size() > 79)
    __builtin_trap();
  for (const std::string* line : {&d.name, &d.program, &d.sendArgs, &d.receiveArgs, &d.autoReceive})
    if (line->find('\0') != std::string::npos) __builtin_trap();

  // As if the program had been found in the directory of krterm.
  gConfig = StartTable();
  std::string prog = ProtocolProgramWord("/opt/kr/" + d.program);
  bool added = ProtocolEntryAdd(
      {d.name, d.hotkey, 1, d.autoReceive.c_str(), prog + " " + d.receiveArgs, prog + " " + d.sendArgs});
  for (const ProtocolEntry& p : gConfig.ExternalProtocols) {
    if (!Terminated(p.Name, sizeof p.Name) || !Terminated(p.AutoReceive, sizeof p.AutoReceive) ||
        !Terminated(p.ReceiveCommand1, sizeof p.ReceiveCommand1) ||
        !Terminated(p.SendCommand1, sizeof p.SendCommand1))
      __builtin_trap();
  }
  if (!added) return 0;
  std::string name = d.name.substr(0, sizeof gConfig.ExternalProtocols[0].Name - 1);
  int found = -1, named = 0;
  for (int i = 0; i < kProtocolCount; ++i) {
    if (CONFIG_TEXT(gConfig.ExternalProtocols[i].Name) != name) continue;
    found = i;
    ++named;
  }
  if (named != 1 || gConfig.ExternalProtocols[found].Hotkey != d.hotkey) __builtin_trap();

  const ProtocolEntry& e = gConfig.ExternalProtocols[found];
  ProtocolCommandValues values;
  values.port = 1;
  values.speed = 115200;
  values.files = {"/tmp/down load", "a\"b", "plain.zip"};
  values.lineHandle = 3;
  bool usedSpeed = false;
  std::string receive = ExpandProtocolCommand(CONFIG_TEXT(e.ReceiveCommand1), values, &usedSpeed);
  std::string send = ExpandProtocolCommand(CONFIG_TEXT(e.SendCommand1), values, &usedSpeed);
  if (receive.empty() || send.empty()) __builtin_trap();
  return 0;
}
