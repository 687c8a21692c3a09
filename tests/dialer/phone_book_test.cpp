// The phone book store: the native file (fixtures laid out byte by byte from
// the record's offsets), saves that touch only what changed and replace the
// file whole, new and unknown files, and the operations on slots and marks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dialer/phone_book.h"
#include "support/temp_dir.h"

namespace {

// The header holds ten 32-byte dial codes, one per letter from A to J, since the first test puts A
// at 0 and J at 9 * 32; ten times 32 gives these 320 bytes, and the 200 records follow.
constexpr size_t kHeader = 320;
// The last record field, the info text, starts at 157 and runs to the record's end, so a native
// book is 320 + 200 * 218 = 43,920 bytes, the size every fixture and created file has.
constexpr size_t kRecord = 218;

// Copies the text without a terminator; fixtures rely on the buffer being zeros beforehand, so a
// text shorter than its field ends in zero bytes.
void PutText(std::string& b, size_t at, const std::string& text) { b.replace(at, text.size(), text); }
// Little-endian, low byte first: 513 is written as 0x01 then 0x02, which the first test reads back
// as 513 calls.
void Put16(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Little-endian over four bytes: 57600 (0xE100) becomes 00 E1 00 00.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One native record's fields, put at the record's offsets.
struct NativeRecord {
  std::string name, number;
  // The defaults are a blank slot's line settings: 2400 baud, 8 data bits, parity 0 (printed as
  // N), 1 stop bit, emulation 'A' and protocol 'X'.
  uint32_t speed = 2400;
  uint8_t dataBits = 8, parity = 0, stopBits = 1;
  std::string password, script;
  uint8_t duplex = 0;
  std::string lastCall;
  uint8_t reserved = 0;
  uint16_t calls = 0;
  char emulation = 'A', protocol = 'X';
  uint8_t changed = 0;
  std::string info;
};

void PutNativeRecord(std::string& file, int slot, const NativeRecord& r) {
  // Records start after the header; slot 7, for instance, starts at 320 + 7 * 218 = 1846.
  size_t at = kHeader + slot * kRecord;
  // Each text field fills the gap up to the next offset: name 31 bytes, number 41, password and
  // script 31 each, last call 9 and info 61.
  PutText(file, at + 0, r.name);
  PutText(file, at + 31, r.number);
  Put32(file, at + 72, r.speed);
  file[at + 76] = static_cast<char>(r.dataBits);
  file[at + 77] = static_cast<char>(r.parity);
  file[at + 78] = static_cast<char>(r.stopBits);
  PutText(file, at + 79, r.password);
  PutText(file, at + 110, r.script);
  file[at + 141] = static_cast<char>(r.duplex);
  PutText(file, at + 142, r.lastCall);
  file[at + 151] = static_cast<char>(r.reserved);
  Put16(file, at + 152, r.calls);
  file[at + 154] = r.emulation;
  file[at + 155] = r.protocol;
  // The changed flag is stored in the file too; a save clears it both in memory and on disk, as
  // the second test checks.
  file[at + 156] = static_cast<char>(r.changed);
  PutText(file, at + 157, r.info);
}

// A native book: every slot blank with the given line settings, then the
// named records.
std::string NativeBook(const std::vector<std::pair<int, NativeRecord>>& records) {
  // Zeros leave the header empty, so no dial code is set, and every text field starts terminated.
  std::string file(43920, '\0');
  // Blank records go in first, so every slot carries the default line settings; named records then
  // overwrite their slots, their texts landing on zeros.
  for (int slot = 0; slot < 200; ++slot) PutNativeRecord(file, slot, NativeRecord{});
  for (const auto& [slot, record] : records) PutNativeRecord(file, slot, record);
  return file;
}

NativeRecord Named(const std::string& name, const std::string& number = "555-0100", uint16_t calls = 0) {
  NativeRecord r;
  r.name = name;
  r.number = number;
  r.calls = calls;
  return r;
}

// The ranges [from, to) in which two files of the same size differ.
std::vector<std::pair<size_t, size_t>> Differences(const std::string& a, const std::string& b) {
  // Adjacent differing bytes join one range: if bytes 5, 6 and 9 differ, the result is [5, 7) and
  // [9, 10). Only the common length is compared, so a size change must be checked separately.
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!out.empty() && out.back().second == i) {
      out.back().second = i + 1;
    } else {
      out.push_back({i, i + 1});
    }
  }
  return out;
}

std::string Name(int slot) { return ENTRY_TEXT(gPhoneBook.entries[slot].name); }

class PhoneBookTest : public ::testing::Test {
 protected:
  // gConfig is global, so it is saved here and restored in TearDown; the working directory moves
  // into the temporary directory so the bare book names the code opens resolve there.
  void SetUp() override {
    saved_ = gConfig;
    ConfigSetCreationDefaults(0, 25);
    in_ = std::make_unique<ScopedChdir>(dir_.path());
    // The book store is global too and is reset before and after each test, so entries and marks
    // cannot leak between tests.
    gPhoneBook = PhoneBook{};
    BookSetConversionNameAsker(nullptr);
  }
  void TearDown() override {
    // Leaving first restores the working directory before the fixture's members, the temporary
    // directory among them, are destroyed.
    in_.reset();
    gPhoneBook = PhoneBook{};
    gConfig = saved_;
  }
  // Writes a native book named KRFON and loads it.
  void LoadBook(const std::vector<std::pair<int, NativeRecord>>& records) {
    WriteFileBytes(dir_.File("KRFON"), NativeBook(records));
    ASSERT_EQ(BookLoad("KRFON"), kBookNative);
  }
  std::string BookBytes() { return ReadFileBytes(dir_.File("KRFON")); }

  Config saved_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> in_;
};

TEST_F(PhoneBookTest, NativeFileLoadsEveryFieldAndSavesUnchangedByteForByte) {
  NativeRecord r;
  r.name = "Night Owl BBS";
  r.number = "A555-0199";
  r.speed = 57600;
  r.dataBits = 7;
  r.parity = 1;
  r.stopBits = 2;
  r.password = "secret";
  r.script = "owl.cmd";
  r.duplex = 1;
  r.lastCall = "03/14/94";
  r.reserved = 9;
  r.calls = 513;
  r.emulation = 'V';
  r.protocol = 'Z';
  r.info = "owl.txt";
  // Every field of slot 7 is off its default, so a field read from the wrong offset shows up as a
  // mismatch.
  std::string file = NativeBook({{7, r}});
  PutText(file, 0, "ATDT");        // A
  PutText(file, 9 * 32, "1-800-");  // J
  WriteFileBytes(dir_.File("KRFON"), file);

  ASSERT_EQ(BookLoad("KRFON"), kBookNative);
  EXPECT_TRUE(gPhoneBook.exists);
  EXPECT_EQ(gPhoneBook.kind, kBookNative);
  EXPECT_EQ(gPhoneBook.lastSlot, 199);
  const PhoneEntry& e = gPhoneBook.entries[7];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Night Owl BBS");
  EXPECT_EQ(ENTRY_TEXT(e.number), "A555-0199");
  EXPECT_EQ(+e.speed, 57600);
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.parity, 1);
  EXPECT_EQ(e.stop_bits, 2);
  EXPECT_EQ(ENTRY_TEXT(e.password), "secret");
  EXPECT_EQ(ENTRY_TEXT(e.script), "owl.cmd");
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "03/14/94");
  EXPECT_EQ(e.reserved, 9);
  EXPECT_EQ(+e.total_calls, 513);
  EXPECT_EQ(e.emulation, 'V');
  EXPECT_EQ(e.protocol, 'Z');
  EXPECT_EQ(e.changed, 0);
  EXPECT_EQ(ENTRY_TEXT(e.info_file), "owl.txt");
  // Letters are looked up regardless of case, so 'j' finds J's code; an unset letter gives an
  // empty string, and K, past the ten codes, does too.
  EXPECT_EQ(BookDialCode('A'), "ATDT");
  EXPECT_EQ(BookDialCode('j'), "1-800-");
  EXPECT_EQ(BookDialCode('B'), "");
  EXPECT_EQ(BookDialCode('K'), "");

  // Nothing was changed, so the save must reproduce the loaded bytes exactly, the reserved byte
  // and the header included.
  ASSERT_EQ(BookSave("KRFON"), 0);
  EXPECT_EQ(BookBytes(), file);
}

TEST_F(PhoneBookTest, SavingOneEditedEntryRewritesOnlyItsRecordAndTheHeader) {
  LoadBook({{0, Named("First")}, {3, Named("Fourth")}, {150, Named("Far")}});
  std::string before = BookBytes();
  // A second name for the old file: a save that replaces the file leaves it
  // with the old bytes; one that patched the file in place would change it.
  ASSERT_EQ(link(dir_.File("KRFON").c_str(), dir_.File("old-link").c_str()), 0);

  // Editing slot 3 and one dial code should touch only record 3 and the header.
  PhoneEntry& e = gPhoneBook.entries[3];
  ENTRY_SET_TEXT(e.number, "555-0123");
  e.total_calls = 2;
  e.changed = 1;
  BookSetDialCode('B', "*70,");
  ASSERT_EQ(BookSave("KRFON"), 0);
  // A successful save clears the changed flag in memory.
  EXPECT_EQ(e.changed, 0);

  std::string after = BookBytes();
  ASSERT_EQ(after.size(), 43920u);
  // Record 3 spans [320 + 654, 320 + 872), that is [974, 1192); every changed range must lie there
  // or wholly inside the header.
  for (auto [from, to] : Differences(before, after)) {
    bool inHeader = to <= kHeader;
    bool inRecord = from >= kHeader + 3 * kRecord && to <= kHeader + 4 * kRecord;
    EXPECT_TRUE(inHeader || inRecord) << "bytes " << from << " to " << to << " changed";
  }
  // B's code sits at 32; the zero after "*70," shows it was written as a terminated text.
  EXPECT_EQ(after.substr(32, 5), std::string("*70,\0", 5));
  EXPECT_EQ(after.substr(kHeader + 3 * kRecord + 31, 9), std::string("555-0123\0", 9));
  EXPECT_EQ(after[kHeader + 3 * kRecord + 156], '\0');  // the written flag is cleared
  // The hard link still reads the old bytes, so the save put a new file in place instead of
  // rewriting the old one.
  EXPECT_EQ(ReadFileBytes(dir_.File("old-link")), before);

  // The file now holds what memory holds.
  gPhoneBook = PhoneBook{};
  // Loading by the lower-case name finds KRFON, the name the file was written under.
  ASSERT_EQ(BookLoad("krfon"), kBookNative);
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[3].number), "555-0123");
  EXPECT_EQ(BookDialCode('B'), "*70,");
}

TEST_F(PhoneBookTest, MissingFileBecomesANewNativeBookWithTheSupportEntry) {
  gConfig.Line.Speed = 19200;
  // A missing book is created rather than reported, and loads as native.
  ASSERT_EQ(BookLoad("krfon"), kBookNative);
  // Created in upper case, 43,920 bytes.
  std::string file = ReadFileBytes(dir_.File("KRFON"));
  ASSERT_EQ(file.size(), 43920u);
  // Slot 0's name starts right after the header, and the header is all zeros, so a new book has no
  // dial codes.
  EXPECT_EQ(std::string(file.c_str() + kHeader), "Kestrune Support BBS");
  EXPECT_EQ(file.substr(0, kHeader), std::string(kHeader, '\0'));

  const PhoneEntry& s = gPhoneBook.entries[0];
  EXPECT_EQ(ENTRY_TEXT(s.name), "Kestrune Support BBS");
  EXPECT_EQ(ENTRY_TEXT(s.number), "bbs.kestrune.example:23");
  // The support entry takes its speed from gConfig.Line.Speed, here 19200.
  EXPECT_EQ(+s.speed, 19200);
  EXPECT_EQ(s.data_bits, 8);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.stop_bits, 1);
  EXPECT_EQ(s.duplex, 0);
  EXPECT_EQ(s.emulation, 'V');
  EXPECT_EQ(s.protocol, 'X');
  // Every other slot is blank, yet carries the configured speed and the emulation in use.
  for (int i = 1; i < 200; ++i) ASSERT_TRUE(BookSlotBlank(gPhoneBook.entries[i])) << i;
  EXPECT_EQ(+gPhoneBook.entries[1].speed, 19200);
  EXPECT_EQ(gPhoneBook.entries[1].emulation, 'A');  // the emulation in use: ANSI
  // Saved again without a change, the new book stays as it was written.
  ASSERT_EQ(BookSave("krfon"), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("KRFON")), file);
}

TEST_F(PhoneBookTest, UnknownSizeIsReportedAndNeitherFileNorStoreChange) {
  LoadBook({{0, Named("Kept")}});
  std::string odd(1000, 'x');
  WriteFileBytes(dir_.File("ODD"), odd);
  // 1000 bytes matches no known book size, so the load reports kBookUnknown and keeps the book
  // already loaded.
  EXPECT_EQ(BookLoad("odd"), kBookUnknown);
  EXPECT_EQ(ReadFileBytes(dir_.File("ODD")), odd);
  EXPECT_EQ(Name(0), "Kept");
  EXPECT_EQ(gPhoneBook.kind, kBookNative);

  // A name that cannot be read as a file at all.
  ASSERT_EQ(mkdir(dir_.File("ADIR").c_str(), 0755), 0);
  // A directory of that name cannot be read as a book and gives -1.
  EXPECT_EQ(BookLoad("ADIR"), -1);
  // A book that cannot be created.
  EXPECT_EQ(BookLoad(dir_.File("no/such/dir/BOOK")), -1);
}

TEST_F(PhoneBookTest, SaveRefusesAFileThatIsNoLongerOfTheBooksKind) {
  LoadBook({{0, Named("Mine")}});
  // Marking the entry changed gives the save something it must write.
  gPhoneBook.entries[0].changed = 1;
  std::string other(500, 'o');
  // 500 bytes is not a native book, so the save refuses with -1 and leaves both that file and the
  // changed flag alone.
  WriteFileBytes(dir_.File("KRFON"), other);
  EXPECT_EQ(BookSave("KRFON"), -1);
  EXPECT_EQ(BookBytes(), other);
  EXPECT_EQ(gPhoneBook.entries[0].changed, 1);  // still to be written

  // A native book whose file went away is written whole.
  ASSERT_EQ(unlink(dir_.File("KRFON").c_str()), 0);
  // With no file left to check against, the save writes the whole book.
  ASSERT_EQ(BookSave("KRFON"), 0);
  gPhoneBook = PhoneBook{};
  ASSERT_EQ(BookLoad("KRFON"), kBookNative);
  EXPECT_EQ(Name(0), "Mine");
}

TEST_F(PhoneBookTest, ReleaseSavesUnderTheConfiguredNameAndDropsTheBook) {
  LoadBook({{0, Named("Old")}});
  ENTRY_SET_TEXT(gPhoneBook.entries[0].name, "New");
  gPhoneBook.entries[0].changed = 1;
  // BookRelease saves before dropping the book, and it writes KRFON, the phone file name
  // configured in SetUp.
  BookRelease();
  EXPECT_FALSE(gPhoneBook.exists);
  EXPECT_EQ(std::string(BookBytes().c_str() + kHeader), "New");
}

TEST_F(PhoneBookTest, UndoAfterSortingRestoresTheOrderOnDisk) {
  LoadBook({{0, Named("zulu")}, {1, Named("Alpha")}, {2, Named("mike")}});
  // Sorting changes only memory; the file still holds the old order.
  BookSort(kSortNameAZ);
  EXPECT_EQ(Name(0), "Alpha");
  // Undo reloads the book from its file, so the order on disk comes back and no entry is left
  // marked changed.
  ASSERT_EQ(BookUndo(), kBookNative);
  EXPECT_EQ(Name(0), "zulu");
  EXPECT_EQ(Name(1), "Alpha");
  EXPECT_EQ(Name(2), "mike");
  EXPECT_EQ(gPhoneBook.entries[0].changed, 0);
}

TEST_F(PhoneBookTest, SaveAsNativeWantsANewNameThenOpensTheNewBook) {
  LoadBook({{0, Named("Carried")}});
  gPhoneBook.entries[0].changed = 1;
  ENTRY_SET_TEXT(gPhoneBook.entries[0].number, "555-0777");
  WriteFileBytes(dir_.File("TAKEN"), "x");
  // A name whose upper-case file already exists is refused with -1, and that file keeps its one
  // byte.
  EXPECT_EQ(BookSaveAsNative("taken"), -1);
  EXPECT_EQ(ReadFileBytes(dir_.File("TAKEN")), "x");

  // On success the configured phone file name becomes the name as given, in lower case, while the
  // file is created as COPY, and the open book is the copy.
  ASSERT_EQ(BookSaveAsNative("copy"), 0);
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "copy");
  EXPECT_EQ(ReadFileBytes(dir_.File("COPY")).size(), 43920u);
  EXPECT_EQ(gPhoneBook.kind, kBookNative);
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[0].number), "555-0777");
  // The copy starts with nothing left to write.
  EXPECT_EQ(gPhoneBook.entries[0].changed, 0);
  // The old book was released: its change went into its own file.
  EXPECT_EQ(std::string(BookBytes().c_str() + kHeader + 31), "555-0777");
}

TEST_F(PhoneBookTest, ClearBlankFindAndAdd) {
  LoadBook({{0, Named("One", "9,555-0101")}, {1, Named("Two", "555-0102")}});
  // A number that begins with the searched text also counts as found: "9,5" finds 9,555-0101.
  EXPECT_TRUE(BookFindNumber("555-0102"));
  EXPECT_TRUE(BookFindNumber("9,5"));
  EXPECT_FALSE(BookFindNumber("555-0103"));

  // A blank slot takes its line settings from the configuration at the time of blanking; emulation
  // 3 shows as 'V'.
  gConfig.Line.Speed = 9600;
  gConfig.Line.Parity = 2;
  gConfig.Options.Emulation = 3;  // VT-102
  BookBlankSlot(1);
  const PhoneEntry& b = gPhoneBook.entries[1];
  EXPECT_TRUE(BookSlotBlank(b));
  EXPECT_EQ(+b.speed, 9600);
  EXPECT_EQ(b.parity, 2);
  EXPECT_EQ(b.emulation, 'V');
  EXPECT_EQ(b.protocol, 'X');
  // The blanked slot is marked changed so the next save writes it.
  EXPECT_EQ(b.changed, 1);

  // The new entry goes into the first blank slot, slot 1 since slot 0 holds One, and that slot's
  // index is returned.
  EXPECT_EQ(BookAddEntry("Offered", "555-0200"), 1);
  EXPECT_EQ(Name(1), "Offered");
  EXPECT_EQ(gPhoneBook.entries[1].changed, 0);
  // The blank's line settings stay under the added name and number.
  EXPECT_EQ(+gPhoneBook.entries[1].speed, 9600);

  // A slot with any number counts as used, so with a number in every slot there is no room and the
  // add returns -1.
  for (int i = 0; i < 200; ++i) ENTRY_SET_TEXT(gPhoneBook.entries[i].number, "x");
  EXPECT_EQ(BookAddEntry("No room", "1"), -1);

  // Filling the header with 'c' checks that clearing also wipes every dial code.
  std::memset(gPhoneBook.header, 'c', sizeof gPhoneBook.header);
  BookClearAll();
  EXPECT_EQ(BookDialCode('A'), "");
  for (const PhoneEntry& e : gPhoneBook.entries) {
    ASSERT_TRUE(BookSlotBlank(e));
    ASSERT_EQ(e.changed, 0);
  }
}

TEST_F(PhoneBookTest, InsertMovesSlotsDownOnlyWhileTheLastSlotIsFree) {
  LoadBook({{0, Named("A")}, {1, Named("B")}, {2, Named("C")}});
  gPhoneBook.marks[1] = kMarked;
  // Inserting at 1 moves slots 1 to 198 down one, dropping the blank last slot, and leaves a blank
  // at 1.
  ASSERT_TRUE(BookInsertBlank(1));
  EXPECT_EQ(Name(0), "A");
  EXPECT_TRUE(BookSlotBlank(gPhoneBook.entries[1]));
  EXPECT_EQ(Name(2), "B");
  EXPECT_EQ(Name(3), "C");
  // The new blank and every moved slot are marked changed; slots above the insertion are not.
  EXPECT_EQ(gPhoneBook.entries[1].changed, 1);
  EXPECT_EQ(gPhoneBook.entries[3].changed, 1);
  EXPECT_EQ(gPhoneBook.entries[0].changed, 0);
  EXPECT_EQ(gPhoneBook.marks[1], kMarked);  // marks keep their positions
  EXPECT_EQ(gPhoneBook.marks[2], kUnmarked);

  // With the last slot in use nothing moves.
  ENTRY_SET_TEXT(gPhoneBook.entries[199].number, "555-0199");
  // A copy of the whole book lets the refusal be checked byte for byte.
  PhoneBook before = gPhoneBook;
  // Slot 199 now has a number, so moving down would lose it, and the insert returns false.
  EXPECT_FALSE(BookInsertBlank(0));
  EXPECT_EQ(std::memcmp(before.entries, gPhoneBook.entries, sizeof before.entries), 0);
}

TEST_F(PhoneBookTest, EraseBlanksMarkedEntriesThenRemovesBlankSlotsWithTheirMarks) {
  LoadBook({{0, Named("A")}, {1, Named("B")}, {2, Named("C")}, {3, Named("D")}, {4, Named("E")}});
  gPhoneBook.marks[1] = kMarked;
  gPhoneBook.marks[3] = kMarked;
  gPhoneBook.marks[4] = kMarkedLearn;
  std::vector<std::pair<int, bool>> asked;
  // Yes to erasing B and D; no to erasing E; yes to removing every blank.
  BookEraseMarked(3, [&](int slot, bool removing) {
    // Each question is recorded as the slot and whether it asks to remove a blank slot rather than
    // to erase an entry.
    asked.push_back({slot, removing});
    // True agrees; the only refusal is erasing slot 4.
    return removing || slot != 4;
  });
  // First pass in cyclic order from 3; the second pass asks for D's blank
  // slot (3), then B's (1).
  std::vector<std::pair<int, bool>> expected = {{3, false}, {4, false}, {1, false}, {3, true}, {1, true}};
  // The erase pass starts at slot 3 and wraps round to slot 1; the removal pass goes from the
  // highest blank marked slot down, so removing 3 before 1 keeps index 1 valid.
  EXPECT_EQ(asked, expected);
  // Removing slot 3 moves E up to 3; removing slot 1 then moves C and E up to 1 and 2, and the
  // removed slots' marks are dropped, leaving only E's.
  EXPECT_EQ(Name(0), "A");
  EXPECT_EQ(Name(1), "C");
  EXPECT_EQ(Name(2), "E");
  EXPECT_TRUE(BookSlotBlank(gPhoneBook.entries[3]));
  EXPECT_EQ(gPhoneBook.marks[2], kMarkedLearn);  // E's mark moved up with it
  EXPECT_EQ(BookCountMarks(), 1);
  // Moved slots are marked changed; slot 0, above them, is not.
  EXPECT_EQ(gPhoneBook.entries[1].changed, 1);
  EXPECT_EQ(gPhoneBook.entries[0].changed, 0);

  // A "no" to removing keeps the blank slot and its mark.
  gPhoneBook.marks[5] = kMarked;
  asked.clear();
  BookEraseMarked(0, [&](int slot, bool removing) {
    asked.push_back({slot, removing});
    return false;
  });
  // E, marked at 2, is asked about and kept; slot 5 is blank and marked, so it alone is asked
  // about removal, and the refusal keeps it.
  expected = {{2, false}, {5, true}};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(gPhoneBook.marks[5], kMarked);
}

TEST_F(PhoneBookTest, CompressMovesEveryEntryUpPastTheBlankSlots) {
  // Slot 9 has no name but a number, so it counts as an entry and moves up with the others.
  LoadBook({{2, Named("A")}, {5, Named("B")}, {9, Named("", "555-0100")}, {199, Named("Z")}});
  gPhoneBook.marks[5] = kMarked;
  // Z moves from the last slot to slot 3, and B's mark moves with B from 5 to 1.
  BookCompress();
  EXPECT_EQ(Name(0), "A");
  EXPECT_EQ(Name(1), "B");
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[2].number), "555-0100");
  EXPECT_EQ(Name(3), "Z");
  for (int i = 4; i < 200; ++i) ASSERT_TRUE(BookSlotBlank(gPhoneBook.entries[i])) << i;
  EXPECT_EQ(gPhoneBook.marks[1], kMarked);
  EXPECT_EQ(BookCountMarks(), 1);
}

TEST_F(PhoneBookTest, SortOrdersNamesWithoutRegardToCaseAndEmptyNamesLast) {
  struct Case {
    int order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {kSortNameAZ, {"alpha", "BRAVO", "charlie", "Delta"}},
      {kSortNameZA, {"Delta", "charlie", "BRAVO", "alpha"}},
      {kSortCalls, {"BRAVO", "Delta", "alpha", "charlie"}},
  };
  for (const Case& c : cases) {
    // Each case reloads the same book, so every sort starts from this order; the unnamed entry in
    // slot 0 has one call.
    LoadBook({{0, Named("", "555-0000", 1)},
              {1, Named("charlie", "1", 0)},
              {2, Named("Delta", "2", 40)},
              {5, Named("BRAVO", "3", 90)},
              {9, Named("alpha", "4", 7)}});
    // The mark is set before the sort to show that marks keep their positions while entries move.
    gPhoneBook.marks[0] = kMarked;
    BookSort(c.order);
    std::vector<std::string> names;
    // Collects names up to the first empty one; for the name orders that gives the four named
    // entries.
    for (int i = 0; i < 200 && !Name(i).empty(); ++i) names.push_back(Name(i));
    // By calls, highest first: BRAVO 90, Delta 40, alpha 7, the unnamed entry 1, charlie 0.
    if (c.order == kSortCalls) {
      // The unnamed entry has one call: it lies between alpha and charlie.
      names.clear();
      for (int i : {0, 1, 2, 4}) names.push_back(Name(i));
      EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[3].number), "555-0000");
    } else {
      // In the name orders the unnamed entry sorts after all named ones, somewhere among the
      // blanks from slot 4 on.
      for (int i = 4; i < 200; ++i) ASSERT_TRUE(Name(i).empty()) << i;
      bool unnamedAmongEmpties = false;
      for (int i = 4; i < 200; ++i) unnamedAmongEmpties |= ENTRY_TEXT(gPhoneBook.entries[i].number) == "555-0000";
      EXPECT_TRUE(unnamedAmongEmpties);
    }
    EXPECT_EQ(names, c.expected) << "order " << c.order;
    EXPECT_EQ(gPhoneBook.marks[0], kMarked);  // marks stay
    // A sort marks all 200 entries changed, blank ones included.
    for (const PhoneEntry& e : gPhoneBook.entries) ASSERT_EQ(e.changed, 1);
  }
  // Names that differ only in case compare equal: both orders keep them together.
  LoadBook({{0, Named("bbs")}, {1, Named("Abc")}, {2, Named("BBS")}});
  // bbs and BBS compare equal and both sort above Abc from Z to A, so Abc lands in slot 2.
  BookSort(kSortNameZA);
  EXPECT_EQ(Name(2), "Abc");
}

TEST_F(PhoneBookTest, ExchangeSwapsOnlyWithExactlyTwoMarks) {
  LoadBook({{0, Named("A")}, {1, Named("B")}, {2, Named("C")}});
  gPhoneBook.marks[0] = kMarked;
  // One mark is too few, and with slot 2's learn mark three are too many, since a learn mark
  // counts as a mark; nothing moves either time.
  EXPECT_FALSE(BookExchangeMarked());
  gPhoneBook.marks[1] = kMarked;
  gPhoneBook.marks[2] = kMarkedLearn;
  EXPECT_FALSE(BookExchangeMarked());
  EXPECT_EQ(Name(0), "A");
  EXPECT_EQ(Name(2), "C");
  gPhoneBook.marks[1] = kUnmarked;
  EXPECT_TRUE(BookExchangeMarked());
  EXPECT_EQ(Name(0), "C");
  EXPECT_EQ(Name(2), "A");
  // Only the two swapped slots are marked changed, and the marks stay where they were.
  EXPECT_EQ(gPhoneBook.entries[0].changed, 1);
  EXPECT_EQ(gPhoneBook.entries[2].changed, 1);
  EXPECT_EQ(gPhoneBook.entries[1].changed, 0);
  EXPECT_EQ(gPhoneBook.marks[0], kMarked);
  EXPECT_EQ(gPhoneBook.marks[2], kMarkedLearn);
}

TEST_F(PhoneBookTest, MarkListTakesNumbersRangesAndNames) {
  struct Case {
    const char* list;
    std::vector<int> marked;  // slots, 0-based
  };
  // Numbers are 1-based slots from 1 to 200, so 0 and 201 mark nothing and 200 marks slot 199; a
  // range whose end is below its start or past 200 marks only its start, as 7..3 and 199..201
  // show; one, two or three dots make a range.
  const Case cases[] = {
      {"1..3, bbs", {0, 1, 2, 10, 12}},
      {"0", {}},
      {"201", {}},
      {"200", {199}},
      {"7..3", {6}},
      {"3.5", {2, 3, 4}},
      {"3...5,9", {2, 3, 4, 8}},
      {"  night o, 2", {1, 11}},
      {"night  o", {}},
      {"-; 4", {3}},
      {"199..201", {198}},
  };
  for (const Case& c : cases) {
    // Text marks each name containing it regardless of case, leading spaces dropped but inner ones
    // kept, so "bbs" finds The BBS and bbs two but not B B S; "-" marks nothing though every
    // number has a dash, so only names are searched.
    LoadBook({{10, Named("The BBS")}, {11, Named("Night Owl")}, {12, Named("bbs two")}, {13, Named("B B S")}});
    BookMarkList(c.list);
    std::vector<int> marked;
    for (int i = 0; i < 200; ++i) {
      if (gPhoneBook.marks[i]) marked.push_back(i);
    }
    EXPECT_EQ(marked, c.marked) << c.list;
    // The count agrees with the marks array, and unmarking clears every mark.
    EXPECT_EQ(BookCountMarks(), static_cast<int>(c.marked.size()));
    BookUnmarkAll();
    EXPECT_EQ(BookCountMarks(), 0);
  }
}

TEST_F(PhoneBookTest, AScriptThatNamesNoFileMarksTheEntryForLearning) {
  NativeRecord learn = Named("Learn BBS"), run = Named("Run BBS"), none = Named("Plain BBS");
  learn.script = "new.cmd";
  run.script = "logon.cmd";
  LoadBook({{0, learn}, {1, run}, {2, none}});
  // logon.cmd exists in the working directory, while new.cmd exists nowhere yet.
  WriteFileBytes(dir_.File("logon.cmd"), "say hi\n");
  // "3" marks slot 2 and "bbs" all three; a name match whose script file is missing gets the learn
  // mark, while no script or a found one gets a plain mark.
  BookMarkList("3, bbs");
  EXPECT_EQ(gPhoneBook.marks[0], kMarkedLearn);
  EXPECT_EQ(gPhoneBook.marks[1], kMarked);
  EXPECT_EQ(gPhoneBook.marks[2], kMarked);
  // BookNewMark gives the mark a name match would set for that slot.
  EXPECT_EQ(BookNewMark(0), kMarkedLearn);
  EXPECT_EQ(BookNewMark(1), kMarked);
  // Marks set by number are 1.
  BookUnmarkAll();
  BookMarkList("1");
  EXPECT_EQ(gPhoneBook.marks[0], kMarked);
  // A script found in the configured script directory exists.
  ASSERT_EQ(mkdir(dir_.File("scripts").c_str(), 0755), 0);
  WriteFileBytes(dir_.File("scripts/new.cmd"), "say hi\n");
  CONFIG_SET_TEXT(gConfig.Options.ScriptPath, dir_.File("scripts"));
  // Once new.cmd is in the configured script directory, slot 0 gets a plain mark.
  EXPECT_EQ(BookNewMark(0), kMarked);
}

TEST_F(PhoneBookTest, PrintListsNamedSlotsWithARunningCount) {
  NativeRecord a = Named("Alpha", "555-0101"), b = Named("A name longer than twenty-nine chars", "A9,555-0102");
  a.script = "a.cmd";
  b.speed = 115200;
  b.parity = 1;
  b.dataBits = 7;
  b.stopBits = 2;
  // Slot 12 has a number but no name, so the list skips it and the running count stops at 2.
  LoadBook({{4, a}, {9, b}, {12, Named("", "555-0103")}});
  std::string path = dir_.File("list.txt");
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // Only month, day and year are set: tm_mon 2 and tm_year 126 print as 3/7/2026, the month
  // counted from zero and the year from 1900.
  struct tm today = {};
  today.tm_mon = 2;
  today.tm_mday = 7;
  today.tm_year = 126;
  // The callback is asked whether to stop; returning false lets the whole list print.
  BookPrintList(out, "krfon", today, [] { return false; });
  std::fclose(out);
  // The file name prints in upper case and names are cut to 29 characters; settings show the speed
  // right-aligned, then parity letter, data bits and stop bits, parity 0 as N and 1 as E; a form
  // feed ends the page.
  EXPECT_EQ(ReadFileBytes(path),
            "Kestrune Phone Direcotry List KRFON\nCompiled 3/7/2026\n"
            "------------------------------------------------------------------------------\n"
            "   #   Name                          Number              Settings    Script    \n\n"
            "   1   Alpha                         555-0101              2400 N81  a.cmd   \n"
            "   2   A name longer than twenty-nin A9,555-0102         115200 E72          \n"
            "\f");

  // A key between lines ends the listing; the form feed still follows.
  out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  int asked = 0;
  // The first check returns false and the second true, so only entry 1 prints.
  BookPrintList(out, "b", today, [&] { return ++asked > 1; });
  std::fclose(out);
  std::string text = ReadFileBytes(path);
  EXPECT_NE(text.find("   1   Alpha"), std::string::npos);
  EXPECT_EQ(text.find("   2   "), std::string::npos);
  EXPECT_EQ(text.back(), '\f');
}

TEST_F(PhoneBookTest, TextFieldsAreCutAndTerminated) {
  char field[8];
  std::memset(field, 'z', sizeof field);
  // A text is cut to one less than the field size, leaving room for a terminator: 10 letters into
  // 8 bytes keeps 7.
  EntrySetText(field, sizeof field, "abcdefghij");
  EXPECT_EQ(std::string(field, 8), std::string("abcdefg\0", 8));
  // A shorter text zero-fills the rest of the field, so no old 'z' bytes remain.
  EntrySetText(field, sizeof field, "ab");
  EXPECT_EQ(std::string(field, 8), std::string("ab\0\0\0\0\0\0", 8));
  std::memset(field, 'q', sizeof field);
  // With no terminator, reading stops at the field size, giving all 8 bytes.
  EXPECT_EQ(EntryText(field, sizeof field), "qqqqqqqq");

  // A file whose text fields lack their terminators loads as cut texts.
  std::string file = NativeBook({});
  // 218 'W's fill record 0 entirely, leaving no zero byte in any text field.
  PutText(file, kHeader, std::string(218, 'W'));
  WriteFileBytes(dir_.File("KRFON"), file);
  ASSERT_EQ(BookLoad("KRFON"), kBookNative);
  // The 31-byte name and 61-byte info field load cut to 30 and 60 characters.
  EXPECT_EQ(std::strlen(gPhoneBook.entries[0].name), 30u);
  EXPECT_EQ(std::strlen(gPhoneBook.entries[0].info_file), 60u);
}

}  // namespace
