// Reading and writing the macro file and its help file.
#include "keys/macro_file.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/config.h"
#include "keys/key_list.h"
#include "keys/key_sets.h"
#include "keys/keys_fatal.h"
#include "keys/owned_files.h"
#include "platform/file_save.h"

// The one macro set that every macro function works on. loaded stays false until ReadMacroFile has
// run, and MacroSave writes nothing before then.
MacroState gMacros;

namespace {

// Records lie back to back in the file, each sizeof(MacroRecord) bytes. Bytes that EncodeRecord
// does not set stay zero in the zero-filled buffers built here.
constexpr size_t kRecordSize = sizeof(MacroRecord);

std::string ConfiguredMacroFile() {
  char name[sizeof gConfig.Options.MacroFile + 1] = {};
  std::memcpy(name, gConfig.Options.MacroFile, sizeof gConfig.Options.MacroFile);
  // An unterminated name field is handled as in the editor, and an empty one falls back to KR.MAC.
  return name[0] ? std::string(name) : std::string("KR.MAC");
}

// Byte image of a record: name, text, then the code low byte first.
void EncodeRecord(const MacroRecord& record, uint8_t* out) {
  std::memcpy(out, record.KeyName, sizeof record.KeyName);
  std::memcpy(out + 20, record.Text, sizeof record.Text);
  uint16_t code = record.KeyCode;
  // Stored low byte first whatever the host byte order. Example: 0x2D00 gives out[101] = 0x00 and
  // out[102] = 0x2D.
  out[101] = static_cast<uint8_t>(code & 0xFF);
  out[102] = static_cast<uint8_t>(code >> 8);
}

void DecodeRecord(const uint8_t* in, MacroRecord* record) {
  std::memcpy(record->KeyName, in, sizeof record->KeyName);
  std::memcpy(record->Text, in + 20, sizeof record->Text);
  // A name or text that fills its field loses its last byte to the forced terminator, so reads
  // never run past the field.
  record->KeyName[sizeof record->KeyName - 1] = '\0';
  record->Text[sizeof record->Text - 1] = '\0';
  record->KeyCode = static_cast<uint16_t>(in[101] | (in[102] << 8));
}

// True when the file can be written: its directory takes new files, and an
// existing file is not read-only.
bool MacroPathWritable(const std::string& path) {
  size_t slash = path.rfind('/');
  // "KR.MAC" gives ".", "/KR.MAC" gives "/", and "a/b/KR.MAC" gives "a/b".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // Creating or replacing a file needs both write and search permission on its directory.
  if (access(dir.c_str(), W_OK | X_OK) != 0) return false;
  return access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0;
}

// A file without one whole record (empty, or cut short) holds no bindings;
// it is made anew like a missing one.
bool MacroFileUsable(const std::string& path) {
  struct stat st;
  // A file that stat cannot read also counts as unusable.
  return stat(path.c_str(), &st) == 0 && st.st_size >= static_cast<off_t>(kRecordSize);
}

void ReadMacroFile() {
  std::string path = MacroFilePath();
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) f = std::fopen(path.c_str(), "rb");  // a read-only file still loads
  // KeysFileError does not return, so f is open past this point.
  if (!f) KeysFileError("macro");
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) KeysFileError("macro");

  // Only whole records count. Up to kMacroMax records are decoded, and any whole records beyond
  // that are kept raw in extra, which MacroSave writes back. Bytes after the last whole record are
  // kept nowhere, so the next save drops them.
  size_t total = bytes.size() / kRecordSize;
  gMacros.count = static_cast<int>(total < kMacroMax ? total : kMacroMax);
  for (int i = 0; i < gMacros.count; ++i) DecodeRecord(bytes.data() + i * kRecordSize, &gMacros.records[i]);
  gMacros.extra.assign(reinterpret_cast<const char*>(bytes.data()) + gMacros.count * kRecordSize,
                       (total - gMacros.count) * kRecordSize);
  gMacros.loaded = true;
}

// Makes the macro file from KEYLIST; the key set is asked for (or given) once
// both files are open.
void CreateMacroFile(int (*chooseKeySet)(), int set) {
  std::vector<KeyListEntry> keys = KeyListReadOrExit();
  std::string path = MacroFilePath();
  // The file must be writable before the user is asked for a key set.
  if (!MacroPathWritable(path)) {
    char message[160];
    std::snprintf(message, sizeof message, "Sorry: Could not open %s macro file for writing.\n\r", path.c_str());
    KeysFatalExit(message);
  }
  // A chooser, when given, overrides set. MacroLoadWith passes Kestrune for the case where none is
  // given.
  if (chooseKeySet) set = chooseKeySet();
  std::vector<uint8_t> bytes(keys.size() * kRecordSize);
  for (size_t i = 0; i < keys.size(); ++i) {
    MacroRecord record{};
    // A KEYLIST name longer than the field is cut to fit.
    std::snprintf(record.KeyName, sizeof record.KeyName, "%s", keys[i].name.c_str());
    record.KeyCode = keys[i].code;
    MacroSetText(&record, KeySetBinding(keys[i].code, set));
    EncodeRecord(record, bytes.data() + i * kRecordSize);
  }
  if (FileSaveWhole(path, bytes.data(), bytes.size()) != 0)
    KeysFatalExit("Sorry: Could not write the new macro file.\n\r");
  // Reading the file back sets gMacros, and loaded, from exactly what was written. The help file
  // is then built from that.
  ReadMacroFile();
  MacroWriteHelpFile();
}

}  // namespace

std::string MacroFilePath() { return KeysOwnedFilePath(ConfiguredMacroFile()); }

std::string MacroHelpFilePath() { return KeysOwnedFileWithExtension(ConfiguredMacroFile(), ".MHF"); }

void MacroLoadWith(int (*chooseKeySet)()) {
  // A file that is missing or shorter than one record is made anew.
  if (!KeysOwnedFileExists(ConfiguredMacroFile()) || !MacroFileUsable(MacroFilePath()))
    CreateMacroFile(chooseKeySet, kKeySetKestrune);
  else
    ReadMacroFile();
}

void MacroNewFile(int set) { CreateMacroFile(nullptr, set); }

void MacroSave() {
  // Without a load there is nothing to write, so the file on disk is left as it is.
  if (!gMacros.loaded) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(gMacros.count) * kRecordSize);
  for (int i = 0; i < gMacros.count; ++i) EncodeRecord(gMacros.records[i], bytes.data() + i * kRecordSize);
  // Records beyond kMacroMax go back unchanged after the decoded ones.
  bytes.insert(bytes.end(), gMacros.extra.begin(), gMacros.extra.end());
  if (FileSaveWhole(MacroFilePath(), bytes.data(), bytes.size()) != 0) KeysFileError("macro");
}

MacroRecord* MacroFindByCode(uint16_t code) {
  for (int i = 0; i < gMacros.count; ++i)
    if (gMacros.records[i].KeyCode == code) return &gMacros.records[i];
  return nullptr;
}

MacroRecord* MacroFindByName(const char* name) {
  for (int i = 0; i < gMacros.count; ++i)
    if (strcasecmp(gMacros.records[i].KeyName, name) == 0) return &gMacros.records[i];
  return nullptr;
}

// Goes through KEYLIST, which is read again, and a missing KEYLIST ends the program.
std::string MacroKeyName(uint16_t code) { return KeyListNameOf(code); }

void MacroApplyKeySet(int set) {
  for (int i = 0; i < gMacros.count; ++i) {
    uint16_t code = gMacros.records[i].KeyCode;
    // Applies to every record. Keys the set does not bind get an empty text.
    MacroSetText(&gMacros.records[i], KeySetBinding(code, set));
  }
}

void MacroSetText(MacroRecord* record, const char* text) {
  // Truncated to the field and always terminated.
  std::snprintf(record->Text, sizeof record->Text, "%s", text);
}

void MacroWriteHelpFile() {
  std::string text;
  for (int i = 0; i < gMacros.count; ++i) {
    const MacroRecord& r = gMacros.records[i];
    const char* open = std::strchr(r.Text, '{');
    if (!open) continue;
    // Only the first command of the macro is listed.
    const char* close = std::strchr(open, '}');
    if (!close) continue;
    // Example: a record named X with text "ATZ{HANG-UP}{EXIT}" adds the line "HANG-UP=X". A text
    // with a '{' but no later '}' adds nothing.
    text += std::string(open + 1, close) + "=" + r.KeyName + "\n";
  }
  // The whole help file is replaced each time. With no braced macros it is written empty.
  if (FileSaveWhole(MacroHelpFilePath(), text) != 0) KeysFileError("help");
}

// The left side is upper-cased and compared exactly with command, so command must be upper case.
// The first line with a non-empty right side wins. A missing file or no match gives
// "<Undefined!>", which KeyHelpScreen shows as "Undefined".
std::string MacroKeyForCommand(const char* command) {
  FILE* f = std::fopen(MacroHelpFilePath().c_str(), "r");
  if (!f) return "<Undefined!>";
  std::string result = "<Undefined!>";
  char line[256];
  // A line longer than 255 characters is read in pieces, and a piece without '=' is skipped.
  while (std::fgets(line, sizeof line, f)) {
    char* eq = std::strchr(line, '=');
    if (!eq || eq == line) continue;
    std::string left(line, static_cast<size_t>(eq - line));
    for (char& c : left) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (left != command) continue;
    std::string right = eq + 1;
    while (!right.empty() && (right.back() == '\n' || right.back() == '\r')) right.pop_back();
    if (right.empty()) continue;
    result = right;
    break;
  }
  std::fclose(f);
  return result;
}
