// Reading and writing the modem database KR.MDM.
#include "setup/modem_database.h"


#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/file_names.h"

// Each string field's byte offset and width in the fixed record, where the width includes the NUL
// terminator; "name" at 0 with width 61 holds at most 60 bytes. The fields follow one another: 71
// + 61 = 132, 132 + 32 = 164, and so on up to 323 + 11 = 334, where the program length starts.
const ModemStringField kModemStringFields[] = {
    {"name", 0, 61, &ModemEntry::name},
    {"init", 71, 61, &ModemEntry::init},
    {"prefix", 132, 32, &ModemEntry::dialPrefix},
    {"suffix", 164, 32, &ModemEntry::dialSuffix},
    {"hangup", 196, 32, &ModemEntry::hangup},
    {"connect", 228, 11, &ModemEntry::connect},
    {"noconnect1", 239, 21, &ModemEntry::noConnect1},
    {"noconnect2", 260, 21, &ModemEntry::noConnect2},
    {"noconnect3", 281, 21, &ModemEntry::noConnect3},
    {"noconnect4", 302, 21, &ModemEntry::noConnect4},
    {"error", 323, 11, &ModemEntry::error},
};
const size_t kModemStringFieldCount = sizeof kModemStringFields / sizeof kModemStringFields[0];

namespace {

constexpr const char* kModemDatabaseName = "KR.MDM";
// The numeric fields fill the gap between name and init: a 4-byte speed at 61, then three 16-bit
// words at 65, 67 and 69, ending at 71.
constexpr size_t kSpeedOffset = 61;
constexpr size_t kXonXoffOffset = 65;
constexpr size_t kRtsCtsOffset = 67;
constexpr size_t kLockedPortOffset = 69;
constexpr size_t kProgramLengthOffset = 334;
constexpr size_t kNotesLengthOffset = 338;
// The record ends with the notes length, so kModemRecordSize is 342. Each record is followed by
// its program bytes and then its notes bytes.
static_assert(kNotesLengthOffset + 4 == kModemRecordSize);

// The value is read little-endian through unsigned shifts; bytes 60 09 00 00 give 2400.
int32_t GetInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Also little-endian; bytes FF FF give -1.
int16_t GetInt16(const unsigned char* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

// The low byte is written first, matching GetInt32, and offset + 3 must lie inside the string.
void PutInt32(std::string* bytes, size_t offset, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutInt16(std::string* bytes, size_t offset, int16_t value) {
  uint16_t v = static_cast<uint16_t>(value);
  (*bytes)[offset] = static_cast<char>(v & 0xFF);
  (*bytes)[offset + 1] = static_cast<char>(v >> 8);
}

// A string field up to its first NUL, and never beyond width - 1 bytes, so
// that it always fits a field of the same width with its terminator.
std::string GetString(const unsigned char* record, size_t offset, size_t width) {
  const char* p = reinterpret_cast<const char*>(record + offset);
  // strnlen is bounded by width - 1, so a field with no NUL still yields at most width - 1 bytes;
  // width 11 gives at most 10.
  return std::string(p, strnlen(p, width - 1));
}

// The file is read in 8 KB chunks until fread returns 0. Only a read error fails, so an empty file
// gives an empty image and true.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Walks the entries of a database image.  `visit` is called with each
// entry's record and the bounds of its two texts (already cut at the end of
// the image, empty for a negative length) and returns false to stop.
template <typename Visit>
void WalkEntries(const std::string& image, Visit visit) {
  const auto* data = reinterpret_cast<const unsigned char*>(image.data());
  const uint64_t size = image.size();
  uint64_t pos = 0;
  // The loop stops once less than a full record remains, so a trailing partial record is ignored.
  while (pos + kModemRecordSize <= size) {
    const unsigned char* record = data + pos;
    int32_t programLength = GetInt32(record + kProgramLengthOffset);
    int32_t notesLength = GetInt32(record + kNotesLengthOffset);
    uint64_t programStart = pos + kModemRecordSize;
    // A negative length reads as an empty text and leaves the next entry
    // unknown, so the entry is the last one; a negative program length also
    // hides where the notes start.
    bool last = programLength < 0 || notesLength < 0;
    uint64_t programEnd = programStart + (programLength > 0 ? static_cast<uint64_t>(programLength) : 0);
    // The notes end moves past the notes only when the program length is known and not negative.
    uint64_t notesEnd = programEnd + (programLength >= 0 && notesLength > 0 ? static_cast<uint64_t>(notesLength) : 0);
    // A text running past the image still gets its entry visited, with the text cut at the end of
    // the image. For a 400-byte image with program length 50 and notes length 20, notesEnd is 412,
    // so this is the last entry and its notes are bytes 392 to 400.
    if (notesEnd > size) last = true;
    uint64_t programCut = programEnd < size ? programEnd : size;
    uint64_t notesStart = programCut;
    uint64_t notesCut = notesEnd < size ? notesEnd : size;
    // The loop guarantees programStart <= size, so both substr calls start inside the view.
    if (!visit(record, std::string_view(image).substr(programStart, programCut - programStart),
               std::string_view(image).substr(notesStart, notesCut - notesStart)))
      return;
    if (last) return;
    // The next record starts right after this entry's notes.
    pos = notesEnd;
  }
}

}  // namespace

// Entry 0 is built in and has no program and no notes.
ModemEntry ModemEntryDefaults() {
  ModemEntry e;
  e.name = "Other modem not listed";
  e.speed = 2400;
  e.lockedPort = 0;
  e.rtsCts = 1;
  e.xonXoff = 0;
  e.init = "ATZ^M";
  e.dialPrefix = "ATDT";
  e.dialSuffix = "^M";
  e.connect = "CONNECT";
  e.noConnect1 = "BUSY";
  e.noConnect2 = "NO DIAL TONE";
  e.noConnect3 = "VOICE";
  e.noConnect4 = "NO CARRIER";
  e.error = "ERROR";
  return e;
}

std::string ModemDatabasePath() {
  return FindDataFile(kModemDatabaseName);
}

// This returns true even when the image holds no complete record, leaving names empty.
bool ModemDatabaseNames(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  std::string image;
  if (!ReadWholeFile(path, &image)) return false;
  WalkEntries(image, [&](const unsigned char* record, std::string_view, std::string_view) {
    names->push_back(GetString(record, 0, 61));
    return true;
  });
  return true;
}

bool ModemEntryRead(const std::string& path, int number, ModemEntry* entry) {
  // Entry 0 needs no file, so it succeeds even when the path cannot be read.
  if (number == 0) {
    *entry = ModemEntryDefaults();
    return true;
  }
  if (number < 0) return false;
  std::string image;
  if (!ReadWholeFile(path, &image)) return false;
  int current = 0;
  bool found = false;
  WalkEntries(image, [&](const unsigned char* record, std::string_view program, std::string_view notes) {
    // Entries count from 1. When number exceeds the entry count, the walk ends without a match and
    // the function returns false.
    if (++current < number) return true;
    ModemEntry e;
    for (size_t i = 0; i < kModemStringFieldCount; ++i) {
      const ModemStringField& f = kModemStringFields[i];
      e.*f.member = GetString(record, f.offset, f.width);
    }
    e.speed = GetInt32(record + kSpeedOffset);
    e.xonXoff = GetInt16(record + kXonXoffOffset);
    e.rtsCts = GetInt16(record + kRtsCtsOffset);
    e.lockedPort = GetInt16(record + kLockedPortOffset);
    e.program = std::string(program);
    // The notes are capped at kModemNotesMax, while the program is taken whole.
    e.notes = std::string(notes.substr(0, kModemNotesMax));
    *entry = std::move(e);
    found = true;
    return false;
  });
  return found;
}

// On success one encoded entry is appended, so repeated calls build a database image. On failure
// it returns false, badField names the offending field and bytes is left unchanged.
bool ModemEntryEncode(const ModemEntry& entry, std::string* bytes, std::string* badField) {
  std::string record(kModemRecordSize, '\0');
  for (size_t i = 0; i < kModemStringFieldCount; ++i) {
    const ModemStringField& f = kModemStringFields[i];
    const std::string& value = entry.*f.member;
    // The value is rejected when it needs the whole width, leaving no room for the NUL. It is also
    // rejected when it holds a NUL, which GetString would cut at.
    if (value.size() >= f.width || value.find('\0') != std::string::npos) {
      *badField = f.key;
      return false;
    }
    // The record starts as all NULs, so the rest of each field's width is zero padding.
    record.replace(f.offset, value.size(), value);
  }
  if (entry.program.size() > INT32_MAX || entry.program.find('\0') != std::string::npos) {
    *badField = "program";
    return false;
  }
  if (entry.notes.size() > kModemNotesMax || entry.notes.find('\0') != std::string::npos) {
    *badField = "notes";
    return false;
  }
  PutInt32(&record, kSpeedOffset, entry.speed);
  PutInt16(&record, kXonXoffOffset, entry.xonXoff);
  PutInt16(&record, kRtsCtsOffset, entry.rtsCts);
  PutInt16(&record, kLockedPortOffset, entry.lockedPort);
  // The checks above keep both lengths within int32 range.
  PutInt32(&record, kProgramLengthOffset, static_cast<int32_t>(entry.program.size()));
  PutInt32(&record, kNotesLengthOffset, static_cast<int32_t>(entry.notes.size()));
  bytes->append(record);
  bytes->append(entry.program);
  bytes->append(entry.notes);
  return true;
}
