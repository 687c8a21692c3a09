// Fuzz target: arbitrary bytes as the macro file KR.MAC and as its help file
// KR.MHF.  The help file is asked for a command's key, then the macro file is
// loaded (one too short for a record is made anew from KEYLIST, as at a first
// start), its help file written, and it is saved and loaded again.  Every
// record's name and text must be terminated, the records and the kept extra
// bytes must account for the file's whole records, and a save followed by a
// load must give back the same records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_files.h"
#include "keys/macro_file.h"

namespace {

// A few lines of the installed KEYLIST, for the files made anew.
const char kKeyList[] =
    "F1 3b00\nF2 3c00\nF10 4400\nAlt-X 2d00\nAlt-Z 2c00\nCtrl-F1 5e00\nShift-F1 5400\nPgUp 4900\n";

bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  FuzzWriteFile("KEYLIST", reinterpret_cast<const uint8_t*>(kKeyList), sizeof kKeyList - 1);
  return true;
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

void CheckRecords(size_t fileSize) {
  if (gMacros.count < 0 || gMacros.count > kMacroMax) __builtin_trap();
  for (int i = 0; i < gMacros.count; ++i) {
    const MacroRecord& r = gMacros.records[i];
    if (!Terminated(r.KeyName, sizeof r.KeyName) || !Terminated(r.Text, sizeof r.Text)) __builtin_trap();
  }
  size_t whole = fileSize / sizeof(MacroRecord) * sizeof(MacroRecord);
  if (gMacros.count * sizeof(MacroRecord) + gMacros.extra.size() != whole) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  FuzzWriteFile("KR.MHF", data, size);
  std::string key = MacroKeyForCommand("EXIT");
  if (key.empty()) __builtin_trap();

  FuzzWriteFile("KR.MAC", data, size);
  gMacros = MacroState{};
  MacroLoadWith(nullptr);
  bool madeAnew = size < sizeof(MacroRecord);
  CheckRecords(madeAnew ? gMacros.count * sizeof(MacroRecord) : size);
  for (int i = 0; i < gMacros.count; ++i) {
    const MacroRecord& r = gMacros.records[i];
    if (!MacroFindByName(r.KeyName) || !MacroFindByCode(r.KeyCode)) __builtin_trap();
  }
  MacroWriteHelpFile();
  for (int i = 0; i < gMacros.count; ++i) {
    const char* open = std::strchr(gMacros.records[i].Text, '{');
    const char* close = open ? std::strchr(open, '}') : nullptr;
    if (close) MacroKeyForCommand(std::string(open + 1, close).c_str());
  }

  MacroState before = gMacros;
  MacroSave();
  gMacros = MacroState{};
  MacroLoadWith(nullptr);
  if (gMacros.count != before.count || gMacros.extra != before.extra ||
      std::memcmp(gMacros.records, before.records, sizeof(MacroRecord) * before.count) != 0)
    __builtin_trap();
  return 0;
}
