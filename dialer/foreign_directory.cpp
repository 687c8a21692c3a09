// Dialing directories of other communications programs: each layout read
// into the book's slots and written back into the file's own bytes.  Every
// access stays inside the file image it is given: a record or header that
// the image does not hold whole is neither read nor written.
#include "dialer/foreign_directory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/config.h"
#include "platform/file_names.h"
#include "platform/file_save.h"

namespace {

constexpr size_t kNoMax = 0xFFFF;

// Where each kind keeps its records.
struct Layout {
  size_t header;      // bytes before the first record
  size_t recordSize;  // bytes per record
  int records;        // records in the file
};

Layout LayoutOf(int kind) {
  switch (kind) {
    case kBookOldKr: return {320, 103, 200};
    case kBookPcPlusTd: return {250, 74, 200};
    case kBookQmodem: return {0, 118, 200};
    case kBookBoyan: return {0, 70, 200};
    case kBookProcomm: return {150, 60, 100};
    case kBookQmodem50: return {0, 119, 200};
    case kBookProcommPlus: return {250, 114, 200};
    default: return {0, 0, 0};
  }
}

// One record of the file image, with its size: reads and writes at an
// offset never reach past it.
struct Record {
  const uint8_t* bytes;
  uint8_t* out;  // null while loading
  size_t size;

  uint8_t Byte(size_t at) const { return at < size ? bytes[at] : 0; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(Byte(at) | (Byte(at + 1) << 8)); }
  int32_t I32(size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(at + i);
    return static_cast<int32_t>(v);
  }
  void SetByte(size_t at, uint8_t v) {
    if (out && at < size) out[at] = v;
  }
  void Set16(size_t at, uint32_t v) {
    SetByte(at, static_cast<uint8_t>(v & 0xFF));
    SetByte(at + 1, static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) SetByte(at + i, static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  }

  // Text of a field of `room` bytes up to its terminator, at most max characters.
  std::string CText(size_t at, size_t room, size_t max = kNoMax) const {
    std::string text;
    for (size_t i = 0; i < room && i < max && at + i < size && bytes[at + i]; ++i) {
      text += static_cast<char>(bytes[at + i]);
    }
    return text;
  }
  // A length byte and that many characters, at most max of them.
  std::string PText(size_t at, size_t max = kNoMax) const {
    if (at >= size) return "";
    size_t n = std::min<size_t>({bytes[at], max, size - at - 1});
    return std::string(reinterpret_cast<const char*>(bytes + at + 1), n);
  }
  // A text in a field of `room` bytes: cut to leave room for the
  // terminator, zero-filled behind it.
  void PutC(size_t at, size_t room, const std::string& text) {
    for (size_t i = 0; i < room; ++i) SetByte(at + i, i + 1 < room && i < text.size() ? text[i] : 0);
  }
  // A text in a field of `room` bytes with a length byte in front.
  void PutP(size_t at, size_t room, const std::string& text) {
    size_t n = std::min(text.size(), room - 1);
    SetByte(at, static_cast<uint8_t>(n));
    for (size_t i = 1; i < room; ++i) SetByte(at + i, i - 1 < n ? text[i - 1] : 0);
  }
  // Characters filling a field without a terminator when full.
  void PutChars(size_t at, size_t room, const std::string& text) {
    for (size_t i = 0; i < room; ++i) SetByte(at + i, i < text.size() ? text[i] : 0);
  }
};

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Parity as a letter and back: "N" none, "E" even, "O" odd.
uint8_t ParityFromLetter(uint8_t letter) { return letter == 'E' ? 1 : letter == 'O' ? 2 : 0; }
uint8_t ParityLetter(uint8_t parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

// Parity codes of the PC+ layout: 1 is odd and 2 even, the other way round.
uint8_t ParityFromPcPlus(uint8_t code) { return code == 1 ? 2 : code == 2 ? 1 : 0; }
uint8_t ParityToPcPlus(uint8_t parity) { return parity == 1 ? 2 : parity == 2 ? 1 : 0; }

// Native parity codes above 2 are written as none.
uint8_t ParityCode(uint8_t parity) { return parity <= 2 ? parity : 0; }

bool FitsU16(int32_t speed) { return speed >= 0 && speed <= 0xFFFF; }

constexpr int32_t kSpeedCodes[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kBoyanSpeedCodes = 7;  // 300 to 38400
constexpr int kTelixSpeedCodes = 9;  // 300 to 115200

int SpeedCode(int32_t speed, int codes) {
  for (int i = 0; i < codes; ++i) {
    if (kSpeedCodes[i] == speed) return i;
  }
  return -1;
}


// --- QMODEM.PRE: the dialing codes of both Qmodem kinds -------------------

// The file beside the book, found without regard to letter case.
std::string QmodemPrePath(const std::string& bookPath) {
  size_t slash = bookPath.rfind('/');
  std::string dir = slash == std::string::npos ? "" : bookPath.substr(0, slash == 0 ? 1 : slash);
  if (!dir.empty() && dir[0] != '/') {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    if (!ec) dir = absolute.string();
  }
  return FindFileNoCase(dir, "QMODEM.PRE");
}

// The first ten lines of the file, each without its line end and cut to 31
// characters.  False when the file cannot be read.
bool ReadQmodemCodes(const std::string& path, std::vector<std::string>* codes) {
  codes->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (codes->size() < kDialCodeCount && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    codes->push_back(line.substr(0, kDialCodeSize - 1));
  }
  return true;
}

std::string HeaderCode(const PhoneBook& book, int i) {
  return EntryText(book.header + i * kDialCodeSize, kDialCodeSize);
}

void LoadQmodemCodes(const std::string& bookPath, PhoneBook& book) {
  std::vector<std::string> codes;
  if (!ReadQmodemCodes(QmodemPrePath(bookPath), &codes)) return;
  for (size_t i = 0; i < codes.size(); ++i) EntrySetText(book.header + i * kDialCodeSize, kDialCodeSize, codes[i]);
}

// Rewritten only when it exists and its codes differ from the book's.
void SaveQmodemCodes(const std::string& bookPath, const PhoneBook& book) {
  std::string path = QmodemPrePath(bookPath);
  std::vector<std::string> codes;
  if (!ReadQmodemCodes(path, &codes)) return;
  std::string text;
  bool same = true;
  for (int i = 0; i < kDialCodeCount; ++i) {
    std::string code = HeaderCode(book, i);
    std::string had = i < static_cast<int>(codes.size()) ? codes[i] : "";
    same = same && had == code;
    text += code + "\n";
  }
  if (!same) FileSaveWhole(path, text);
}

// --- The record mappings ----------------------------------------------------

void LoadOldKr(const Record& r, PhoneEntry& e) {
  ENTRY_SET_TEXT(e.name, r.CText(0, 31));
  ENTRY_SET_TEXT(e.number, r.CText(31, 21));
  e.speed = r.I32(52);
  e.data_bits = r.Byte(56);
  e.parity = r.Byte(57);
  e.stop_bits = r.Byte(58);
  ENTRY_SET_TEXT(e.password, r.CText(59, 15));
  ENTRY_SET_TEXT(e.script, r.CText(74, 13));
  e.duplex = r.Byte(87);
  ENTRY_SET_TEXT(e.last_call, r.CText(88, 9));
  e.reserved = r.Byte(97);
  e.total_calls = r.U16(98);
  e.emulation = static_cast<char>(r.Byte(100));
  e.protocol = static_cast<char>(r.Byte(101));
  e.changed = r.Byte(102);
}

void SaveOldKr(const PhoneEntry& e, Record& r) {
  r.PutC(0, 31, ENTRY_TEXT(e.name));
  r.PutC(31, 21, ENTRY_TEXT(e.number));
  r.Set32(52, static_cast<uint32_t>(e.speed));
  r.SetByte(56, e.data_bits);
  r.SetByte(57, e.parity);
  r.SetByte(58, e.stop_bits);
  r.PutC(59, 15, ENTRY_TEXT(e.password));
  r.PutC(74, 13, ENTRY_TEXT(e.script));
  r.SetByte(87, e.duplex);
  r.PutC(88, 9, ENTRY_TEXT(e.last_call));
  r.SetByte(97, e.reserved);
  r.Set16(98, e.total_calls);
  r.SetByte(100, static_cast<uint8_t>(e.emulation));
  r.SetByte(101, static_cast<uint8_t>(e.protocol));
  r.SetByte(102, 0);  // written: nothing left to write
}

// PC+ TD and Procomm+ share the record; only PC+ TD records carry the speed.
void LoadPcPlus(const Record& r, PhoneEntry& e, bool withSpeed) {
  ENTRY_SET_TEXT(e.name, TrimRight(r.CText(0, 25)));
  ENTRY_SET_TEXT(e.number, TrimRight(r.CText(25, 21)));
  e.speed = withSpeed ? r.U16(46) : gConfig.Line.Speed;
  e.parity = ParityFromPcPlus(r.Byte(48));
  e.data_bits = r.Byte(49);
  e.stop_bits = r.Byte(50);
  e.duplex = r.Byte(51);
  ENTRY_SET_TEXT(e.script, r.CText(52, 9));
  ENTRY_SET_TEXT(e.last_call, r.CText(61, 11, 8));
  e.protocol = static_cast<char>(r.Byte(72));
  e.emulation = static_cast<char>(r.Byte(73));
}

void SavePcPlus(const PhoneEntry& e, Record& r, bool withSpeed) {
  r.PutC(0, 25, ENTRY_TEXT(e.name));
  r.PutC(25, 21, ENTRY_TEXT(e.number));
  if (withSpeed && FitsU16(e.speed)) r.Set16(46, static_cast<uint32_t>(e.speed));
  r.SetByte(48, ParityToPcPlus(e.parity));
  r.SetByte(49, e.data_bits);
  r.SetByte(50, e.stop_bits);
  r.SetByte(51, e.duplex);
  r.PutC(52, 9, ENTRY_TEXT(e.script));
  r.PutC(61, 11, ENTRY_TEXT(e.last_call));
  r.SetByte(72, static_cast<uint8_t>(e.protocol));
}

// Qmodem: the byte at 56 of the first record tells the numeric layout
// (parity codes 0 to 2) from the letter layout (parity letters).
bool QmodemLetterLayout(const std::vector<uint8_t>& file) { return file.size() > 56 && file[56] > 2; }

void LoadQmodem(const Record& r, PhoneEntry& e, bool letters) {
  ENTRY_SET_TEXT(e.name, r.PText(0, 30));
  ENTRY_SET_TEXT(e.number, r.PText(30, letters ? 40 : 30));
  e.data_bits = r.Byte(52);
  e.stop_bits = r.Byte(54);
  ENTRY_SET_TEXT(e.script, r.PText(57, 30));
  e.total_calls = r.U16(79);
  e.protocol = static_cast<char>(r.Byte(85));
  e.duplex = r.Byte(86) == 'H' ? 1 : 0;
  ENTRY_SET_TEXT(e.password, r.PText(87, 30));
  if (letters) {
    e.parity = ParityFromLetter(r.Byte(56));
    e.speed = r.U16(111);
  } else {
    e.speed = r.U16(50);
    e.parity = r.Byte(56);
    ENTRY_SET_TEXT(e.last_call, r.PText(70, 8));
  }
}

void SaveQmodem(const PhoneEntry& e, Record& r, bool letters) {
  r.PutP(0, 30, ENTRY_TEXT(e.name));
  r.PutP(30, 20, ENTRY_TEXT(e.number));
  r.PutP(57, 13, ENTRY_TEXT(e.script));
  r.Set16(79, e.total_calls);
  r.SetByte(85, static_cast<uint8_t>(e.protocol));
  r.SetByte(86, e.duplex ? 'H' : 'F');
  if (letters) {
    r.Set16(52, e.data_bits);
    r.Set16(54, e.stop_bits);
    r.SetByte(56, ParityLetter(e.parity));
    r.PutP(87, 24, ENTRY_TEXT(e.password));
    if (FitsU16(e.speed)) r.Set16(111, static_cast<uint32_t>(e.speed));
  } else {
    if (FitsU16(e.speed)) r.Set16(50, static_cast<uint32_t>(e.speed));
    r.SetByte(52, e.data_bits);
    r.SetByte(54, e.stop_bits);
    r.SetByte(56, ParityCode(e.parity));
    r.PutP(70, 9, ENTRY_TEXT(e.last_call));
    r.PutP(87, 31, ENTRY_TEXT(e.password));
  }
}

void LoadQmodem50(const Record& r, PhoneEntry& e) {
  ENTRY_SET_TEXT(e.name, r.PText(0, 30));
  ENTRY_SET_TEXT(e.number, r.PText(28, 40));
  ENTRY_SET_TEXT(e.password, r.PText(48, 30));
  e.speed = r.I32(63);
  e.data_bits = r.Byte(67);
  e.stop_bits = r.Byte(68);
  e.parity = ParityFromLetter(r.Byte(69));
  ENTRY_SET_TEXT(e.script, r.PText(71, 30));
  e.total_calls = r.U16(91);
  e.protocol = static_cast<char>(r.Byte(95));
  e.duplex = r.Byte(96) == 'H' ? 1 : 0;
}

void SaveQmodem50(const PhoneEntry& e, Record& r) {
  r.PutP(0, 28, ENTRY_TEXT(e.name));
  r.PutP(28, 20, ENTRY_TEXT(e.number));
  r.PutP(48, 15, ENTRY_TEXT(e.password));
  r.Set32(63, static_cast<uint32_t>(e.speed));
  r.SetByte(67, e.data_bits);
  r.SetByte(68, e.stop_bits);
  r.SetByte(69, ParityLetter(e.parity));
  r.PutP(71, 20, ENTRY_TEXT(e.script));
  r.Set16(91, e.total_calls);
  r.SetByte(95, static_cast<uint8_t>(e.protocol));
  r.SetByte(96, e.duplex ? 'H' : 'F');
}

void LoadBoyan(const Record& r, PhoneEntry& e) {
  ENTRY_SET_TEXT(e.name, r.PText(1));
  ENTRY_SET_TEXT(e.number, r.PText(31));
  ENTRY_SET_TEXT(e.script, r.PText(48));
  uint8_t code = r.Byte(57);
  if (code < kBoyanSpeedCodes) e.speed = kSpeedCodes[code];
  e.parity = r.Byte(58);
  e.protocol = static_cast<char>(r.Byte(59));
  ENTRY_SET_TEXT(e.last_call, r.CText(60, 5));
  e.emulation = static_cast<char>(r.Byte(65));
  e.total_calls = 0;
  e.duplex = 0;
  ENTRY_SET_TEXT(e.password, "");
  e.stop_bits = 1;
  e.data_bits = 8;
}

void SaveBoyan(const PhoneEntry& e, Record& r) {
  r.PutP(1, 30, ENTRY_TEXT(e.name));
  r.PutP(31, 17, ENTRY_TEXT(e.number));
  r.PutP(48, 9, ENTRY_TEXT(e.script));
  int code = SpeedCode(e.speed, kBoyanSpeedCodes);
  if (code >= 0) r.SetByte(57, static_cast<uint8_t>(code));
  r.SetByte(58, e.parity);
  r.SetByte(59, static_cast<uint8_t>(e.protocol));
  r.PutChars(60, 5, ENTRY_TEXT(e.last_call));
}

// Procomm shows an empty slot with these placeholders.
constexpr const char* kProcommNoName = "........................";
constexpr const char* kProcommNoNumber = ". ... ...-....";

void LoadProcomm(const Record& r, PhoneEntry& e) {
  std::string name = TrimRight(r.CText(0, 25));
  std::string number = TrimRight(r.CText(25, 15));
  ENTRY_SET_TEXT(e.name, name == kProcommNoName ? "" : name);
  ENTRY_SET_TEXT(e.number, number == kProcommNoNumber ? "" : number);
  std::string speed = r.CText(40, 6);
  size_t i = 0;
  while (i < speed.size() && speed[i] == ' ') ++i;
  int32_t value = 0;
  for (; i < speed.size() && speed[i] >= '0' && speed[i] <= '9'; ++i) value = value * 10 + (speed[i] - '0');
  e.speed = value;
  e.parity = ParityFromLetter(r.Byte(46));
  if (r.Byte(47) >= '0' && r.Byte(47) <= '9') e.data_bits = r.Byte(47) - '0';
  if (r.Byte(48) >= '0' && r.Byte(48) <= '9') e.stop_bits = r.Byte(48) - '0';
  e.duplex = r.Byte(49) == 'Y' ? 1 : 0;
  ENTRY_SET_TEXT(e.script, TrimRight(r.CText(50, 10)));
}

void SaveProcomm(const PhoneEntry& e, Record& r) {
  std::string name = ENTRY_TEXT(e.name), number = ENTRY_TEXT(e.number);
  r.PutC(0, 25, name.empty() ? kProcommNoName : name);
  r.PutC(25, 15, number.empty() ? kProcommNoNumber : number);
  if (e.speed >= 0 && e.speed <= 999999) r.PutChars(40, 6, std::to_string(e.speed));
  r.SetByte(46, ParityLetter(e.parity));
  if (e.data_bits <= 9) r.SetByte(47, static_cast<uint8_t>('0' + e.data_bits));
  if (e.stop_bits <= 9) r.SetByte(48, static_cast<uint8_t>('0' + e.stop_bits));
  r.SetByte(49, e.duplex ? 'Y' : 'N');
  r.PutC(50, 10, ENTRY_TEXT(e.script));
}

void LoadTelix(const Record& r, PhoneEntry& e) {
  ENTRY_SET_TEXT(e.name, r.CText(0, 25));
  ENTRY_SET_TEXT(e.number, r.CText(25, 17));
  uint8_t code = r.Byte(42);
  if (code < kTelixSpeedCodes) e.speed = kSpeedCodes[code];
  e.data_bits = r.Byte(44);
  e.stop_bits = r.Byte(45);
  ENTRY_SET_TEXT(e.script, r.CText(46, 12));
  uint8_t terminal = r.Byte(66);
  if (terminal == 0) e.emulation = 'T';
  if (terminal >= 1 && terminal <= 4) e.emulation = 'A';
  e.protocol = static_cast<char>(r.Byte(67));
  ENTRY_SET_TEXT(e.password, r.CText(72, 14));
}

// The dialing codes at the front of PC+ TD and Procomm+ files: ten fields of
// 25 bytes, at most 20 characters taken.
constexpr size_t kPcPlusCodeSize = 25;
constexpr size_t kPcPlusCodeMax = 20;

void LoadPcPlusCodes(const Record& header, PhoneBook& book) {
  for (int i = 0; i < kDialCodeCount; ++i) {
    EntrySetText(book.header + i * kDialCodeSize, kDialCodeSize,
                 header.CText(i * kPcPlusCodeSize, kPcPlusCodeSize, kPcPlusCodeMax));
  }
}

// A code is written only when it is not what the file already says, so the
// characters beyond the 20 that were read stay in the file.
void SavePcPlusCodes(const PhoneBook& book, Record header) {
  for (int i = 0; i < kDialCodeCount; ++i) {
    std::string code = HeaderCode(book, i);
    if (header.CText(i * kPcPlusCodeSize, kPcPlusCodeSize, kPcPlusCodeMax) != code) {
      header.PutC(i * kPcPlusCodeSize, kPcPlusCodeSize, code);
    }
  }
}

}  // namespace

int BookKindFromSize(uint64_t size) {
  switch (size) {
    case 6150: return kBookProcomm;
    case 14000: return kBookBoyan;
    case 15050: return kBookPcPlusTd;
    case 20920: return kBookOldKr;
    case 23050: return kBookProcommPlus;
    case 23600: return kBookQmodem;
    case 23800: return kBookQmodem50;
    case 43920: return kBookNative;
    default: break;
  }
  if (size >= 64 && (size - 64) % 86 == 0) return kBookTelix;
  return kBookUnknown;
}

int ForeignLoad(int kind, const std::vector<uint8_t>& file, const std::string& bookPath, PhoneBook& book) {
  Layout layout = LayoutOf(kind);
  if (layout.records == 0) return kBookUnknown;
  const uint8_t* data = file.data();
  bool headerWhole = file.size() >= layout.header;
  if (kind == kBookOldKr && headerWhole) std::memcpy(book.header, data, kPhoneHeaderSize);
  if ((kind == kBookPcPlusTd || kind == kBookProcommPlus) && headerWhole) {
    LoadPcPlusCodes(Record{data, nullptr, layout.header}, book);
  }
  if (kind == kBookQmodem || kind == kBookQmodem50) LoadQmodemCodes(bookPath, book);

  bool letters = kind == kBookQmodem && QmodemLetterLayout(file);
  for (int i = 0; i < layout.records; ++i) {
    size_t at = layout.header + i * layout.recordSize;
    if (at + layout.recordSize > file.size()) break;
    const Record r{data + at, nullptr, layout.recordSize};
    PhoneEntry& e = book.entries[i];
    switch (kind) {
      case kBookOldKr: LoadOldKr(r, e); break;
      case kBookPcPlusTd: LoadPcPlus(r, e, true); break;
      case kBookProcommPlus: LoadPcPlus(r, e, false); break;
      case kBookQmodem: LoadQmodem(r, e, letters); break;
      case kBookQmodem50: LoadQmodem50(r, e); break;
      case kBookBoyan: LoadBoyan(r, e); break;
      case kBookProcomm: LoadProcomm(r, e); break;
    }
  }
  book.kind = kind;
  book.lastSlot = layout.records - 1;
  return kind;
}

std::vector<uint8_t> ForeignSave(int kind, std::vector<uint8_t> file, const std::string& bookPath, PhoneBook& book) {
  Layout layout = LayoutOf(kind);
  if (layout.records == 0) return file;

  bool headerWhole = file.size() >= layout.header;
  if (kind == kBookOldKr && headerWhole) std::memcpy(file.data(), book.header, kPhoneHeaderSize);
  if ((kind == kBookPcPlusTd || kind == kBookProcommPlus) && headerWhole) {
    SavePcPlusCodes(book, Record{file.data(), file.data(), layout.header});
  }
  if (kind == kBookQmodem || kind == kBookQmodem50) SaveQmodemCodes(bookPath, book);

  // The layout is decided once, from the file as it was.
  bool letters = kind == kBookQmodem && QmodemLetterLayout(file);
  for (int i = 0; i < layout.records; ++i) {
    size_t at = layout.header + i * layout.recordSize;
    if (at + layout.recordSize > file.size()) break;
    PhoneEntry& e = book.entries[i];
    if (e.changed != 1) continue;
    e.changed = 0;
    Record r{file.data() + at, file.data() + at, layout.recordSize};
    switch (kind) {
      case kBookOldKr: SaveOldKr(e, r); break;
      case kBookPcPlusTd: SavePcPlus(e, r, true); break;
      case kBookProcommPlus: SavePcPlus(e, r, false); break;
      case kBookQmodem: SaveQmodem(e, r, letters); break;
      case kBookQmodem50: SaveQmodem50(e, r); break;
      case kBookBoyan: SaveBoyan(e, r); break;
      case kBookProcomm: SaveProcomm(e, r); break;
    }
  }
  return file;
}

int TelixConvert(const std::vector<uint8_t>& file, PhoneBook& book) {
  constexpr size_t kTelixHeader = 64, kTelixRecord = 86;
  int taken = 0;
  for (; taken < kPhoneSlots; ++taken) {
    size_t at = kTelixHeader + taken * kTelixRecord;
    if (at + kTelixRecord > file.size()) break;
    LoadTelix(Record{file.data() + at, nullptr, kTelixRecord}, book.entries[taken]);
  }
  book.lastSlot = kPhoneSlots - 1;
  return taken;
}
