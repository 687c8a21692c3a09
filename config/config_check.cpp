// Range checks of the configuration record's fields.
#include "config/config_check.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "config/config.h"
#include "config/config_fields.h"

namespace {

// The values one numeric field may hold: a range, or a short list.
struct FieldRule {
  // Matched case-insensitively against the field table's names; min and max count only when `only`
  // is empty.
  const char* name;
  long min, max;
  std::initializer_list<long> only;  // when not empty, the only values allowed
};

// The bounds of every on/off flag, which must be exactly 0 or 1.
constexpr long kOff = 0, kOn = 1;

// Fields not named here may hold any value of their type (addresses, pacing
// counts, reserved words).
const FieldRule kRules[] = {
    {"TerminalFg", 0, 15, {}},      {"TerminalBg", 0, 15, {}},      {"MessageFg", 0, 15, {}},
    {"MenuFg", 0, 15, {}},          {"MenuBg", 0, 15, {}},          {"MenuSecondaryFg", 0, 15, {}},
    {"MenuBorderFg", 0, 15, {}},    {"MenuBorderBg", 0, 15, {}},    {"MenuHighlightFg", 0, 15, {}},
    {"MenuHighlightBg", 0, 15, {}}, {"StatusLineFg", 0, 15, {}},    {"StatusLineBg", 0, 15, {}},
    {"StatusLineRow", 0, 50, {}},   {"StatusClock", kOff, kOn, {}}, {"StatusOnlineTimer", kOff, kOn, {}},
    {"StatusPort", kOff, kOn, {}},  {"ScreenRows", 0, 0, {25, 43, 50}},
    {"Vga50", 0, 0, {0, 43, 50}},   {"StatusLine", kOff, kOn, {}},
    {"Port", 1, 9, {}},             {"NetworkType", 0, 2, {}},
    // Any rate a serial driver can be set to.
    {"Speed", 50, 4000000, {}},     {"LockedPort", kOff, kOn, {}},  {"DataBits", 7, 8, {}},
    {"Parity", 0, 2, {}},           {"StopBits", 1, 2, {}},         {"RtsCts", kOff, kOn, {}},
    {"Emulation", 0, 4, {}},        {"Log", kOff, kOn, {}},         {"Echo", kOff, kOn, {}},
    {"LineFeeds", kOff, kOn, {}},   {"XonXoff", kOff, kOn, {}},     {"BiosVideo", kOff, kOn, {}},
    {"ScrollBack", kOff, kOn, {}},  {"ConnectTimeout", 0, 32767, {}}, {"RedialWait", 0, 32767, {}},
    {"Doorway", kOff, kOn, {}},     {"DefaultProtocol", 1, 20, {}}, {"NormalCursor", kOff, kOn, {}},
    {"BsIsDel", kOff, kOn, {}},     {"IgnoreCarrier", kOff, kOn, {}}, {"DialerOnStartup", kOff, kOn, {}},
    {"Music", kOff, kOn, {}},       {"ConnectPopup", kOff, kOn, {}}, {"DialPacing", 0, 32767, {}},
    {"QuotePacing", 0, 32767, {}},  {"MacroPacing", 0, 32767, {}},  {"AutoDownload", kOff, kOn, {}},
    {"Crc32", kOff, kOn, {}},       {"RenameIfFat", kOff, kOn, {}}, {"RenameDuplicates", kOff, kOn, {}},
    {"ResumeUploads", kOff, kOn, {}}, {"ResumeDownloads", 0, 2, {}}, {"AsciiCharPacing", 0, 32767, {}},
    {"AsciiLinePacing", 0, 32767, {}}, {"AsciiStripLf", kOff, kOn, {}}, {"AsciiStripCr", kOff, kOn, {}},
    {"AsciiCrToCrLf", kOff, kOn, {}}, {"AsciiLfToCrLf", kOff, kOn, {}},
    {"AsciiExpandBlankLines", kOff, kOn, {}},
};

// A linear, case-insensitive search; null means the field is not checked.
const FieldRule* RuleFor(const char* name) {
  for (const FieldRule& r : kRules)
    if (strcasecmp(r.name, name) == 0) return &r;
  return nullptr;
}

// memcpy reads fields that may be unaligned in the packed record. 16- and 32-bit values are
// signed, so a stored negative number fails every range that starts at 0 or above.
long ReadNumber(const uint8_t* p, FieldType type) {
  switch (type) {
    case FieldType::I16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case FieldType::I32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case FieldType::U8:
      return *p;
    // Text fields have no number; ConfigRepair checks them for a terminator instead.
    case FieldType::Text:
      break;
  }
  return 0;
}

// The list takes precedence over the range: for ScreenRows, with range 0 to 0 and list 25, 43, 50,
// the value 43 passes and 24 fails.
bool Allowed(const FieldRule& rule, long value) {
  if (rule.only.size() == 0) return value >= rule.min && value <= rule.max;
  for (long v : rule.only)
    if (v == value) return true;
  return false;
}

// A text is usable only when a terminator lies within its size.
bool Terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// The protocol entries' texts: an unterminated one becomes empty, as a new
// entry has it.
bool RepairProtocolTexts(ProtocolEntry& p) {
  bool bad = false;
  for (auto [text, size] : {std::pair<char*, size_t>{p.Name, sizeof p.Name},
                            {p.AutoReceive, sizeof p.AutoReceive},
                            {p.ReceiveCommand1, sizeof p.ReceiveCommand1},
                            {p.ReceiveCommand2, sizeof p.ReceiveCommand2},
                            {p.SendCommand1, sizeof p.SendCommand1},
                            {p.SendCommand2, sizeof p.SendCommand2}}) {
    if (Terminated(text, size)) continue;
    // The whole field is zeroed, as in a newly created entry.
    std::memset(text, 0, size);
    bad = true;
  }
  return bad;
}

}  // namespace

std::vector<std::string> ConfigRepair(const std::string& editor) {
  // The defaults are built by running the creation code over gConfig itself and then restoring the
  // saved copy, so gConfig afterwards differs only in the fields replaced below.
  Config live = gConfig;
  ConfigSetCreationDefaults(0, 25);
  // The default editor comes from the caller, not from the creation values.
  CONFIG_SET_TEXT(gConfig.Options.Editor, editor);
  const Config defaults = gConfig;
  gConfig = live;

  std::vector<std::string> replaced;
  auto* bytes = reinterpret_cast<uint8_t*>(&gConfig);
  auto* fresh = reinterpret_cast<const uint8_t*>(&defaults);
  // For each field of the table, a text without a terminator or a number its rule refuses is
  // copied back byte for byte from the defaults, and its name is added in table order.
  for (const ConfigField* f = ConfigFieldsBegin(); f != ConfigFieldsEnd(); ++f) {
    uint8_t* p = bytes + f->offset;
    bool bad;
    if (f->type == FieldType::Text) {
      bad = !Terminated(reinterpret_cast<const char*>(p), f->size);
    } else {
      const FieldRule* rule = RuleFor(f->name);
      // Numeric fields with no rule are never replaced.
      bad = rule && !Allowed(*rule, ReadNumber(p, f->type));
    }
    if (!bad) continue;
    std::memcpy(p, fresh + f->offset, f->size);
    replaced.push_back(f->name);
  }
  bool protocols = false;
  // The |= runs the repair on every entry rather than stopping at the first bad one; all entries
  // are reported under one name.
  for (ProtocolEntry& p : gConfig.ExternalProtocols) protocols |= RepairProtocolTexts(p);
  if (protocols) replaced.push_back("ExternalProtocols");
  return replaced;
}

// Joins names as "A", "A and B" or "A, B and C"; an empty list gives an empty string.
std::string ConfigFieldList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}
