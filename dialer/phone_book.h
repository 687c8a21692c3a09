// The phone book: 200 fixed slots of 218-byte entries behind ten dialing
// codes, held in memory from start-up to shutdown, and the operations on its
// entries and marks.  The native file is 43,920 bytes (no magic number: its
// size says what it is); directory files of other programs are read and
// written back in their own layouts (foreign_directory.h).
//
// The book belongs to the command thread: the phone book screen, the dialer,
// the commands and the scripts all run there.  Other threads ask it through
// SessionPost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#pragma pack(push, 1)
// One slot of the book, byte for byte as in the file.  Text fields are
// NUL-terminated and zero-filled behind the terminator.
struct PhoneEntry {
  char name[31];         // 0
  char number[41];       // 31: letters A to J stand for dialing codes
  int32_t speed;         // 72
  uint8_t data_bits;     // 76: 7 or 8
  uint8_t parity;        // 77: 0 none, 1 even, 2 odd
  uint8_t stop_bits;     // 78: 1 or 2
  char password[31];     // 79
  char script[31];       // 110: script run after the connection
  uint8_t duplex;        // 141: 0 full, 1 half (local echo)
  char last_call[9];     // 142: "mm/dd/yy"
  uint8_t reserved;      // 151: kept from the older layout; the editor writes 0
  uint16_t total_calls;  // 152
  char emulation;        // 154: first letter of the emulation's name
  char protocol;         // 155: hot key of a protocol-table row
  uint8_t changed;       // 156: 1 = written at the next save
  char info_file[61];    // 157: comments about the system
};
#pragma pack(pop)
static_assert(sizeof(PhoneEntry) == 218);

constexpr int kPhoneSlots = 200;
constexpr int kDialCodeCount = 10;  // A to J
constexpr int kDialCodeSize = 32;   // each at most 30 characters
constexpr int kPhoneHeaderSize = kDialCodeCount * kDialCodeSize;  // 320
constexpr long kNativeBookSize = kPhoneHeaderSize + kPhoneSlots * static_cast<long>(sizeof(PhoneEntry));  // 43,920
static_assert(kNativeBookSize == 43920);

// The format kinds, numbered as the size table numbers them.
enum BookKind : int {
  kBookUnknown = 0,
  kBookOldKr = 1,
  kBookPcPlusTd = 2,
  kBookQmodem = 3,
  kBookBoyan = 4,
  kBookProcomm = 5,
  kBookTelix = 6,
  kBookQmodem50 = 7,
  kBookProcommPlus = 8,
  kBookNative = 9,
};
// "OLD KR", "PC+ TD", "Qmodem", "Boyan", "Procomm", "Qmodem50", "Procomm+",
// "Kestrune"; "" for the others.
const char* BookKindName(int kind);

// Marks: one byte per slot.
constexpr uint8_t kUnmarked = 0, kMarked = 1, kMarkedLearn = 2;

struct PhoneBook {
  char header[kPhoneHeaderSize];  // the ten dialing codes, A at 0 ... J at 288
  PhoneEntry entries[kPhoneSlots];
  int kind = kBookUnknown;
  int lastSlot = kPhoneSlots - 1;  // 99 for a Procomm directory
  uint8_t marks[kPhoneSlots];
  int current = 0;   // the highlighted entry of the phone book screen
  int selected = 0;  // the entry scripts read and write; the dialer sets it
  bool exists = false;  // a book has been loaded
};

// The one book of the program.  Its file name is gConfig.Options.PhoneFile.
extern PhoneBook gPhoneBook;

// The file the book's name stands for: looked up without regard to letter
// case among the program's own files.
std::string BookPath(const std::string& fileName);

// Loading and saving.  Load returns the kind, 0 for a file of unknown size
// (the store is left as it was) or -1 when the file can be neither opened nor
// created; a missing file is created as a new native book.  Save writes the
// header and every changed slot in the file's own format and clears their
// changed flags; every other byte of the file stays as it was.  The file is
// replaced whole (temporary file and rename), never patched in place.
int BookLoad(const std::string& fileName);
int BookSave(const std::string& fileName);
// Saves the book under gConfig.Options.PhoneFile and drops it from memory.
void BookRelease();
// Clears the store and writes a new native book with the support system in
// slot 0.  Returns 0, or -1 when the file cannot be written.
int BookCreateNew(const std::string& fileName);
// Saves the book as it is in memory into a new native file (which must not
// exist yet), releases the old one and opens the new one.  -1 on failure.
int BookSaveAsNative(const std::string& newName);
// Clears the store and loads the book again from its file.
int BookUndo();

// A Telix directory is converted once into a new native book; this asks for
// the new book's name (the prompt of the phone book screen).  False (ESC)
// makes the load fail.  Without an asker the conversion is refused.
void BookSetConversionNameAsker(bool (*ask)(std::string* name));

// Slots.
void BookClearAll();
void BookBlankSlot(int index);
bool BookSlotBlank(const PhoneEntry& entry);
bool BookFindNumber(const char* text);
int BookAddEntry(const char* name, const char* number);  // index, or -1 when full
// Insert a blank slot at index; false (nothing moved) when the last slot is in use.
bool BookInsertBlank(int index);
// Erase marked: the two passes from start round the book.  ask(slot, removing)
// is asked for each marked slot (removing: the second pass, blank slots);
// true means yes; the asker shows the slot (the screen highlights it).
void BookEraseMarked(int start, const std::function<bool(int slot, bool removing)>& ask);
void BookCompress();
enum BookSortOrder { kSortNameAZ = 0, kSortNameZA = 1, kSortCalls = 2 };
void BookSort(int order);
bool BookExchangeMarked();  // only with exactly two marks

// Marks.
void BookMarkList(const char* text);
int BookCountMarks();
void BookUnmarkAll();
// The mark a new mark gets: 2 when the slot names a script file that does
// not exist, else 1.
uint8_t BookNewMark(int index);

// Dialing codes ("A" to "J").
std::string BookDialCode(char letter);
void BookSetDialCode(char letter, const std::string& text);

// The printed list of the book: heading, one line per named slot, a form
// feed.  stop() is asked between lines; true ends the listing.
void BookPrintList(FILE* out, const std::string& bookName, const struct tm& today,
                   const std::function<bool()>& stop);

// Fills one entry with the blank values: empty texts, the line settings of
// the configuration at this moment, the letter of the emulation in use,
// protocol "X", changed 1.
void BookBlankEntry(PhoneEntry& entry);
// Clears a store: every slot blank with changed 0, the header all zero.
void BookClearStore(PhoneBook& book);
// The native file image of a book (header and 200 slots, as in memory but
// with every changed flag 0: all of them are in the file).
std::vector<uint8_t> BookNativeImage(const PhoneBook& book);
// Cuts every text field of an entry read from a file at its last byte, so
// that each holds a terminated text whatever the file held.
void BookTerminateTexts(PhoneEntry& entry);

// Text fields: copy into a field (cut, zero-filled) and read one.
void EntrySetText(char* field, size_t size, const std::string& text);
std::string EntryText(const char* field, size_t size);
#define ENTRY_SET_TEXT(field, text) EntrySetText(field, sizeof(field), text)
#define ENTRY_TEXT(field) EntryText(field, sizeof(field))
