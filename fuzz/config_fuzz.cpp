// Fuzz target: arbitrary bytes as KR.CFG (any length: a short file fills the
// record as far as it goes), read by ConfigLoad over the first-run record and
// put right by ConfigRepair.  After the repair every text field must be
// terminated, every single field's value as text (what the krcfg tool and
// scripts read) must set back to itself, and a second repair must find nothing left
// to replace.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/config_check.h"
#include "config/config_fields.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("KR.CFG", data, size);
  ConfigSetCreationDefaults(0, 25);
  if (ConfigLoad() != 0) __builtin_trap();
  ConfigRepair("vi");

  auto* bytes = reinterpret_cast<const uint8_t*>(&gConfig);
  size_t textBytes = 0;
  for (const ConfigField* f = ConfigFieldsBegin(); f != ConfigFieldsEnd(); ++f) {
    if (f->offset + f->size > sizeof gConfig) __builtin_trap();
    std::string value = ConfigFieldGet(*f);
    bool settable = !(f->type == FieldType::I16 && f->size != 2);  // arrays are only read by name
    if (settable && (!ConfigFieldSet(*f, value) || ConfigFieldGet(*f) != value)) __builtin_trap();
    if (f->type != FieldType::Text) continue;
    const char* text = reinterpret_cast<const char*>(bytes + f->offset);
    if (!std::memchr(text, 0, f->size)) __builtin_trap();
    textBytes += ConfigText(text, f->size).size();
  }
  for (const ProtocolEntry& p : gConfig.ExternalProtocols) {
    textBytes += CONFIG_TEXT(p.Name).size() + CONFIG_TEXT(p.AutoReceive).size() +
                 CONFIG_TEXT(p.ReceiveCommand1).size() + CONFIG_TEXT(p.SendCommand1).size();
  }
  if (textBytes > sizeof gConfig) __builtin_trap();
  if (!ConfigRepair("vi").empty()) __builtin_trap();
  return 0;
}
