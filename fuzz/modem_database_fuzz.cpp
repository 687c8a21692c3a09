// Fuzz target: arbitrary bytes as the modem database KR.MDM.  Every listed
// entry must be readable and the one after the list must not be; an entry's
// strings must fit their fields and its notes the notes buffer; an entry that
// encodes (no NUL in its texts) must read back from its own bytes unchanged;
// and copying it into the configuration record must leave the record's texts
// terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fuzz/fuzz_files.h"
#include "setup/first_run.h"
#include "setup/modem_database.h"

namespace {

constexpr size_t kMaxEntries = 32;

bool Prepare() {
  ConfigSetCreationDefaults(0, 25);
  return true;
}

bool Same(const ModemEntry& a, const ModemEntry& b) {
  for (size_t i = 0; i < kModemStringFieldCount; ++i)
    if (a.*kModemStringFields[i].member != b.*kModemStringFields[i].member) return false;
  return a.speed == b.speed && a.xonXoff == b.xonXoff && a.rtsCts == b.rtsCts && a.lockedPort == b.lockedPort &&
         a.program == b.program && a.notes == b.notes;
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

void CheckEntry(const ModemEntry& e) {
  for (size_t i = 0; i < kModemStringFieldCount; ++i) {
    const ModemStringField& f = kModemStringFields[i];
    const std::string& value = e.*f.member;
    if (value.size() >= f.width || value.find('\0') != std::string::npos) __builtin_trap();
  }
  if (e.notes.size() > kModemNotesMax) __builtin_trap();

  std::string bytes, bad;
  if (ModemEntryEncode(e, &bytes, &bad)) {
    std::string copy = FuzzWriteFile("COPY.MDM", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ModemEntry back;
    if (!ModemEntryRead(copy, 1, &back) || !Same(e, back)) __builtin_trap();
  } else if (bad != "program" && bad != "notes") {
    __builtin_trap();
  }

  ModemEntryToConfig(e, true);
  const ModemBlock& m = gConfig.Modem;
  for (auto [text, size] : {std::pair<const char*, size_t>{m.ModemInit, sizeof m.ModemInit},
                            {m.DialPrefix, sizeof m.DialPrefix}, {m.DialSuffix, sizeof m.DialSuffix},
                            {m.HangupCommand, sizeof m.HangupCommand}, {m.ConnectMessage, sizeof m.ConnectMessage},
                            {m.NoConnect1, sizeof m.NoConnect1}, {m.NoConnect4, sizeof m.NoConnect4},
                            {m.ModemError, sizeof m.ModemError}}) {
    if (!Terminated(text, size)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  std::string path = FuzzWriteFile("KR.MDM", data, size);
  std::vector<std::string> names;
  if (!ModemDatabaseNames(path, &names)) __builtin_trap();
  for (const std::string& name : names)
    if (name.size() >= 61 || name.find('\0') != std::string::npos) __builtin_trap();
  size_t last = names.size() < kMaxEntries ? names.size() : kMaxEntries;
  for (size_t n = 1; n <= last; ++n) {
    ModemEntry e;
    if (!ModemEntryRead(path, static_cast<int>(n), &e) || e.name != names[n - 1]) __builtin_trap();
    CheckEntry(e);
  }
  ModemEntry beyond;
  if (ModemEntryRead(path, static_cast<int>(names.size() + 1), &beyond)) __builtin_trap();
  return 0;
}
