// The named-field table of the configuration record.
#include "config/config_fields.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "config/config.h"

namespace {

// Strips array extents before deciding, so char[N] becomes Text and int16_t[N] becomes I16; any
// other element type, uint8_t included, becomes U8.
template <typename T>
constexpr FieldType TypeOf() {
  using E = std::remove_all_extents_t<T>;
  if constexpr (std::is_same_v<E, char>) return FieldType::Text;
  if constexpr (std::is_same_v<E, int16_t>) return FieldType::I16;
  if constexpr (std::is_same_v<E, int32_t>) return FieldType::I32;
  return FieldType::U8;
}

// F builds one table entry: the field's name as text, its offset as the offset of the block member
// inside Config plus the field's offset inside the block type (the member is named `block` and its
// type `block##Block`), its FieldType, and its size as sizeof the whole member, so an array's size
// covers all its elements.
#define F(block, field)                                                                                  \
  ConfigField {                                                                                          \
    #field, offsetof(Config, block) + offsetof(block##Block, field), TypeOf<decltype(block##Block::field)>(), \
        sizeof(block##Block::field)                                                                      \
  }

// ConfigFieldsBegin and ConfigFieldsEnd walk the entries in the order listed here, and
// ConfigFieldFind returns the first entry whose name matches.
const ConfigField kFields[] = {
    F(ScreenInfo, ScreenHeight),
    F(Colors, TerminalFg), F(Colors, TerminalBg), F(Colors, MessageFg), F(Colors, MenuFg), F(Colors, MenuBg),
    F(Colors, MenuSecondaryFg), F(Colors, MenuBorderFg), F(Colors, MenuBorderBg), F(Colors, MenuHighlightFg),
    F(Colors, MenuHighlightBg), F(Colors, StatusLineFg), F(Colors, StatusLineBg),
    F(Display, StatusLineRow), F(Display, StatusClock), F(Display, StatusOnlineTimer), F(Display, StatusPort),
    F(Display, ScreenRows), F(Display, Vga50), F(Display, StatusLine),
    F(Line, Port), F(Line, NetworkType), F(Line, Speed), F(Line, LockedPort), F(Line, DataBits), F(Line, Parity),
    F(Line, StopBits), F(Line, PortAddress), F(Line, PortIrq), F(Line, RtsCts), F(Line, PipeName),
    F(Options, Editor), F(Options, PhoneFile), F(Options, UploadDir), F(Options, DownloadDir),
    F(Options, ScriptPath), F(Options, MacroFile), F(Options, XlateFile), F(Options, Emulation), F(Options, Log),
    F(Options, LogFile), F(Options, CaptureFile), F(Options, ScrollBackFile), F(Options, PhoneSaveFile),
    F(Options, DumpFile), F(Options, Echo), F(Options, LineFeeds), F(Options, XonXoff), F(Options, BiosVideo),
    F(Options, ScrollBack), F(Options, ConnectTimeout), F(Options, RedialWait), F(Options, Doorway),
    F(Options, DefaultProtocol), F(Options, NormalCursor), F(Options, BsIsDel), F(Options, QuotePrefix),
    F(Options, IgnoreCarrier), F(Options, DialerOnStartup), F(Options, Music), F(Options, ConnectPopup),
    F(Options, DialPacing), F(Options, QuotePacing), F(Options, MacroPacing), F(Options, AutoDownload),
    F(Options, Crc32), F(Options, RenameIfFat), F(Options, RenameDuplicates), F(Options, RenameFormat),
    F(Options, ResumeUploads), F(Options, ResumeDownloads), F(Options, AsciiCharPacing),
    F(Options, AsciiLinePacing), F(Options, AsciiStripLf), F(Options, AsciiStripCr), F(Options, AsciiCrToCrLf),
    F(Options, AsciiLfToCrLf), F(Options, AsciiExpandBlankLines),
    F(Modem, ModemInit), F(Modem, DialPrefix), F(Modem, DialSuffix), F(Modem, HangupCommand),
    F(Modem, ConnectMessage), F(Modem, NoConnect1), F(Modem, NoConnect2), F(Modem, NoConnect3),
    F(Modem, NoConnect4), F(Modem, ModemError),
};

#undef F

// Every get and set goes through this address inside the global gConfig, so they read and change
// the live record.
uint8_t* FieldBytes(const ConfigField& f) { return reinterpret_cast<uint8_t*>(&gConfig) + f.offset; }

// Accepts only text that is wholly a number within [min, max]; for example "12a" fails because
// strtol stops at 'a'.
bool ParseInt(const std::string& text, long min, long max, long* out) {
  // With empty text strtol returns 0 and leaves end on the terminator, which would pass as the
  // value 0 without this check.
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 takes "0x1F" as 31 and "017" as octal 15, as well as plain decimal.
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

const ConfigField* ConfigFieldsBegin() { return std::begin(kFields); }
const ConfigField* ConfigFieldsEnd() { return std::end(kFields); }

// A linear search ignoring case, so "port" and "PORT" both find Port.
const ConfigField* ConfigFieldFind(const std::string& name) {
  for (const ConfigField& f : kFields)
    if (strcasecmp(f.name, name.c_str()) == 0) return &f;
  return nullptr;
}

std::string ConfigFieldGet(const ConfigField& f) {
  uint8_t* p = FieldBytes(f);
  switch (f.type) {
    case FieldType::Text:
      // Stops at the first NUL or after f.size bytes, whichever comes first, so a field with no
      // terminator yields exactly f.size characters.
      return std::string(reinterpret_cast<char*>(p), strnlen(reinterpret_cast<char*>(p), f.size));
    case FieldType::I32: {
      int32_t v;
      // memcpy reads the value whatever the alignment of the field's offset.
      std::memcpy(&v, p, 4);
      return std::to_string(v);
    }
    case FieldType::U8:
      // The byte is promoted to int, so it prints as a decimal number, not as a character.
      return std::to_string(*p);
    case FieldType::I16: {
      std::string out;
      // Walks the field two bytes at a time: a three-element array holding 1, -2 and 3 gives
      // "1,-2,3", and a lone int16_t gives its number with no comma.
      for (size_t i = 0; i < f.size; i += 2) {
        int16_t v;
        std::memcpy(&v, p + i, 2);
        if (i) out += ",";
        out += std::to_string(v);
      }
      return out;
    }
  }
  return {};
}

bool ConfigFieldSet(const ConfigField& f, const std::string& value) {
  uint8_t* p = FieldBytes(f);
  long v;
  switch (f.type) {
    case FieldType::Text:
      // Leaves room for a terminator: a field of 8 bytes takes at most 7 characters, and the
      // memset clears what remains of any longer earlier text.
      if (value.size() >= f.size) return false;
      std::memset(p, 0, f.size);
      std::memcpy(p, value.data(), value.size());
      return true;
    case FieldType::I32: {
      if (!ParseInt(value, INT32_MIN, INT32_MAX, &v)) return false;
      int32_t x = static_cast<int32_t>(v);
      std::memcpy(p, &x, 4);
      return true;
    }
    case FieldType::U8:
      // "-1" and "256" are both rejected instead of wrapping into a byte.
      if (!ParseInt(value, 0, 255, &v)) return false;
      *p = static_cast<uint8_t>(v);
      return true;
    case FieldType::I16: {
      if (f.size != 2) return false;  // arrays are not set by name
      if (!ParseInt(value, INT16_MIN, INT16_MAX, &v)) return false;
      int16_t x = static_cast<int16_t>(v);
      std::memcpy(p, &x, 2);
      return true;
    }
  }
  return false;
}
