// KR.MDM, the modem database: modem entries back to back, each a fixed
// 342-byte record (little-endian, NUL-terminated strings in fixed fields)
// followed by its programming text and its notes, whose lengths the record
// gives.  There is no header and no count; entries are numbered from 1 in file
// order and number 0 stands for "Other modem not listed".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kModemRecordSize = 342;
// The notes buffer holds 1024 bytes with its terminating NUL, so longer notes
// are cut to this many bytes.
inline constexpr size_t kModemNotesMax = 1023;

struct ModemEntry {
  std::string name;
  int32_t speed = 0;
  int16_t xonXoff = 0, rtsCts = 0, lockedPort = 0;
  std::string init, dialPrefix, dialSuffix, hangup, connect;
  std::string noConnect1, noConnect2, noConnect3, noConnect4, error;
  std::string program;  // one-time programming string, caret notation
  std::string notes;    // installation notes shown to the user
};

// One string field of the record: its name in the text source, its place and
// width in the record (the width counts the terminating NUL, so a text holds
// at most width - 1 bytes), and its member.
struct ModemStringField {
  const char* key;
  size_t offset;
  size_t width;
  std::string ModemEntry::*member;
};
extern const ModemStringField kModemStringFields[];
extern const size_t kModemStringFieldCount;

// The settings "Other modem not listed" stands for: 2400 bps, RTS/CTS on,
// "ATZ^M", "ATDT", "^M", no hang-up string, CONNECT, BUSY, NO DIAL TONE,
// VOICE, NO CARRIER, ERROR; no programming string, no notes.
ModemEntry ModemEntryDefaults();

// Where KR.MDM is found: the current directory (any letter case), the
// directory in KRTERM_DATA, the executable's directory,
// <executable dir>/../share/krterm, then the installed data directory
// (FindDataFile in platform/file_names.h).  Empty when none holds it.
std::string ModemDatabasePath();

// The names of the entries of the database at `path`, in file order (the list
// does not include "Other modem not listed").  False when the file cannot be
// opened.  A record cut short by the end of the file is no entry; an entry
// whose texts cannot be located (a negative length, or lengths running past
// the end of the file) is the last one listed.
bool ModemDatabaseNames(const std::string& path, std::vector<std::string>* names);

// Reads entry `number` (from 1) of the database at `path`.  Number 0 gives
// ModemEntryDefaults() without reading the file.  False when the file cannot
// be opened or holds fewer entries.  Strings are taken only within their
// fields; texts are cut at the end of the file, notes at kModemNotesMax
// bytes; a negative length reads as an empty text.
bool ModemEntryRead(const std::string& path, int number, ModemEntry* entry);

// The bytes of one entry as it stands in the file.  False, with the key of
// the offending field in *badField ("program" or "notes" for the texts), when
// a string does not fit its field or the notes reach kModemNotesMax + 1 bytes.
bool ModemEntryEncode(const ModemEntry& entry, std::string* bytes, std::string* badField);
