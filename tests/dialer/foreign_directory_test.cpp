// Dialing directories of other programs: fixtures laid out byte by byte from
// each layout's offsets over a fill pattern, read into slots, written back
// unchanged byte for byte, and edited with only the edited record's mapped
// bytes changing; the dialing codes (headers and QMODEM.PRE); the Telix
// conversion into a new native book.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dialer/foreign_directory.h"
#include "dialer/phone_book.h"
#include "platform/file_names.h"
#include "support/temp_dir.h"

namespace {

// Copies the text over the bytes at the offset without changing the string's length, so every
// helper below writes into a fixture image of fixed size and leaves the bytes around the field as
// the pattern made them.
void PutText(std::string& b, size_t at, const std::string& text) { b.replace(at, text.size(), text); }
// A C-string: the text and its terminator.
void PutC(std::string& b, size_t at, const std::string& text) { PutText(b, at, text + std::string(1, '\0')); }
// A P-string: a length byte and the characters (the rest of the field keeps
// whatever it held).
void PutP(std::string& b, size_t at, const std::string& text) {
  b[at] = static_cast<char>(text.size());
  PutText(b, at + 1, text);
}
void PutByte(std::string& b, size_t at, int v) { b[at] = static_cast<char>(v); }
// Little-endian, low byte first: 300 becomes 0x2C at the offset and 0x01 after it, as the layouts
// read their 16-bit fields.
void Put16(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Reads a little-endian 16-bit value back; each byte goes through uint8_t first so a byte such as
// 0xC8 is not sign-extended before the shift.
unsigned Get16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}

// A file of the given size full of a pattern without zero bytes, so that
// every byte that must stay as it was can be told apart.
std::string Pattern(size_t size) {
  // Byte i is 0x21 + (i * 37) % 91, which lies between 0x21 and 0x7B: for example byte 0 is 0x21
  // and byte 1 is 0x46. No byte is zero, so a terminator or length byte written by a save stands
  // out against it.
  std::string b(size, '\0');
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>(0x21 + (i * 37) % 91);
  return b;
}

// A half-open byte range counted from the start of one record.
struct Range {
  size_t from, to;  // [from, to) within a record
};

// Each kind: where its records are and which bytes of a record a save may
// write (the mapped fields that are written back).
struct KindCase {
  const char* label;
  int kind;
  size_t size, header, recordSize;
  int records;
  // The byte placed at file offset 56, inside the first record, which picks the Qmodem record
  // layout: 2 gives the numeric layout and a letter gives the letters layout.
  int qmodemByte56;  // -1: not Qmodem
  // The record-relative ranges a save of an edited record may change; any other byte that differs
  // fails the edit check.
  std::vector<Range> written;
};

// Each size is the header plus the records times the record size: Old KR is 320 + 200 × 103 =
// 20920, and Procomm is 150 + 100 × 60 = 6150. The two Qmodem rows share the size and differ only
// by the byte at offset 56.
const KindCase kKinds[] = {
    {"OldKr", kBookOldKr, 20920, 320, 103, 200, -1, {{0, 103}}},
    {"PcPlusTd", kBookPcPlusTd, 15050, 250, 74, 200, -1, {{0, 73}}},
    {"ProcommPlus", kBookProcommPlus, 23050, 250, 114, 200, -1, {{0, 46}, {48, 73}}},
    {"QmodemNumeric", kBookQmodem, 23600, 0, 118, 200, 2,
     {{0, 53}, {54, 55}, {56, 81}, {85, 118}}},
    {"QmodemLetters", kBookQmodem, 23600, 0, 118, 200, 'N',
     {{0, 50}, {52, 70}, {79, 81}, {85, 113}}},
    {"Qmodem50", kBookQmodem50, 23800, 0, 119, 200, -1, {{0, 70}, {71, 93}, {95, 97}}},
    {"Boyan", kBookBoyan, 14000, 0, 70, 200, -1, {{1, 65}}},
    {"Procomm", kBookProcomm, 6150, 150, 60, 100, -1, {{0, 60}}},
};

// The name of a slot in the global phone book, as text.
std::string Name(int slot) { return ENTRY_TEXT(gPhoneBook.entries[slot].name); }

class ForeignDirectoryTest : public ::testing::Test {
 protected:
  // The test works inside the temporary directory, so relative names such as BOOK.DIR and
  // qmodem.pre resolve there; the book and the conversion-name asker start empty so no test sees
  // another's state.
  void SetUp() override {
    saved_ = gConfig;
    ConfigSetCreationDefaults(0, 25);
    CONFIG_SET_TEXT(gConfig.Options.PhoneFile, "BOOK.DIR");
    in_ = std::make_unique<ScopedChdir>(dir_.path());
    gPhoneBook = PhoneBook{};
    BookSetConversionNameAsker(nullptr);
  }
  // The directory is left first, then the global book, asker and configuration go back to what
  // they were before the test.
  void TearDown() override {
    in_.reset();
    gPhoneBook = PhoneBook{};
    BookSetConversionNameAsker(nullptr);
    gConfig = saved_;
  }
  // Writes the image as BOOK.DIR and returns the kind the load reports, which the tests compare
  // with the expected layout.
  int Load(const std::string& bytes) {
    WriteFileBytes(dir_.File("BOOK.DIR"), bytes);
    return BookLoad("BOOK.DIR");
  }
  std::string Bytes() { return ReadFileBytes(dir_.File("BOOK.DIR")); }

  Config saved_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> in_;
};

TEST_F(ForeignDirectoryTest, KindFromSize) {
  // Every fixed size maps to one kind; Telix is 64 header bytes plus any whole number of 86-byte
  // records, so 64 itself counts and 63, 65 and one byte past the native 43920 do not.
  const std::pair<uint64_t, int> cases[] = {
      {6150, kBookProcomm},      {14000, kBookBoyan},   {15050, kBookPcPlusTd},   {20920, kBookOldKr},
      {23050, kBookProcommPlus}, {23600, kBookQmodem},  {23800, kBookQmodem50},   {43920, kBookNative},
      {64, kBookTelix},          {64 + 3 * 86, kBookTelix}, {64 + 86 * 300, kBookTelix}, {0, kBookUnknown},
      {63, kBookUnknown},        {65, kBookUnknown},    {43921, kBookUnknown},
  };
  for (auto [size, kind] : cases) EXPECT_EQ(BookKindFromSize(size), kind) << size;
  // 23,800 is also 64 plus a multiple of 86: the size table's earlier row wins.
  EXPECT_EQ((23800 - 64) % 86, 0);
}

// Every kind: an unchanged book saves byte for byte; an edited entry changes
// only the bytes its record maps, and reads back as edited.
TEST_F(ForeignDirectoryTest, EveryKindSavesUnchangedBytesAndEditsOnlyMappedBytes) {
  // For each layout the same fixture goes through a load, an unchanged save, an edited save and a
  // second load.
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.label);
    std::string file = Pattern(c.size);
    // Only the two Qmodem cases set this byte, which picks their numeric or letters layout.
    if (c.qmodemByte56 >= 0) PutByte(file, 56, c.qmodemByte56);
    // These two layouts hold ten 25-byte dialing-code fields in the header; writing terminated
    // texts there gives each field a code of its own.
    if (c.kind == kBookPcPlusTd || c.kind == kBookProcommPlus) {
      for (int i = 0; i < 10; ++i) PutC(file, i * 25, "CODE" + std::to_string(i));
    }
    gPhoneBook = PhoneBook{};
    ASSERT_EQ(Load(file), c.kind);
    EXPECT_EQ(gPhoneBook.kind, c.kind);
    EXPECT_EQ(gPhoneBook.lastSlot, c.records - 1);
    // With nothing marked changed, the save must reproduce the fixture exactly, including every
    // pattern byte no field maps.
    ASSERT_EQ(BookSave("BOOK.DIR"), 0);
    ASSERT_EQ(Bytes(), file);

    // Slot 3 gets a value in every field the entry has, so every mapped byte the layout writes is
    // exercised; the changed flag makes the save write this record.
    PhoneEntry& e = gPhoneBook.entries[3];
    ENTRY_SET_TEXT(e.name, "Edited");
    ENTRY_SET_TEXT(e.number, "555-0303");
    ENTRY_SET_TEXT(e.script, "ed.cmd");
    ENTRY_SET_TEXT(e.password, "pw");
    ENTRY_SET_TEXT(e.last_call, "01/02/03");
    e.speed = 9600;
    e.data_bits = 7;
    e.parity = 1;
    e.stop_bits = 2;
    e.duplex = 1;
    e.total_calls = 5;
    e.protocol = 'Z';
    e.emulation = 'V';
    e.changed = 1;
    ASSERT_EQ(BookSave("BOOK.DIR"), 0);
    // A save clears the changed flag of the records it wrote.
    EXPECT_EQ(e.changed, 0);
    std::string after = Bytes();
    ASSERT_EQ(after.size(), c.size);
    // The offset of slot 3's record, for example 320 + 3 × 103 = 629 for Old KR.
    size_t record = c.header + 3 * c.recordSize;
    size_t differing = 0;
    // Each differing byte must lie in one of the record's written ranges; a byte outside them,
    // even inside slot 3's record, fails with its offset.
    for (size_t i = 0; i < c.size; ++i) {
      if (after[i] == file[i]) continue;
      ++differing;
      bool mapped = false;
      for (Range r : c.written) mapped |= i >= record + r.from && i < record + r.to;
      EXPECT_TRUE(mapped) << "byte " << i << " (record offset " << static_cast<long>(i - record) << ") changed";
    }
    // The edit must have reached the file; an empty diff would pass the loop above.
    EXPECT_GT(differing, 0u);

    gPhoneBook = PhoneBook{};
    ASSERT_EQ(BookLoad("BOOK.DIR"), c.kind);
    EXPECT_EQ(Name(3), "Edited");
    EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[3].number), "555-0303");
    EXPECT_EQ(gPhoneBook.entries[3].parity, 1);
    // Boyan records read data bits as 8 whatever was saved, so the 7 set above does not read back
    // there.
    EXPECT_EQ(gPhoneBook.entries[3].data_bits, c.kind == kBookBoyan ? 8 : 7);
  }
}

TEST_F(ForeignDirectoryTest, OldKrRecordsAndTheNativeHeader) {
  std::string file = Pattern(20920);
  // The Old KR header is cleared to zeros so every dialing code is empty except the one placed
  // below; codes sit in 32-byte fields, letter C at the third.
  std::memset(file.data(), 0, 320);
  PutC(file, 2 * 32, "9,");  // C
  size_t r = 320 + 2 * 103;
  PutC(file, r + 0, "Old Timer");
  PutC(file, r + 31, "555-0142");
  Put32(file, r + 52, 2400);
  PutByte(file, r + 56, 7);
  PutByte(file, r + 57, 2);
  PutByte(file, r + 58, 1);
  PutC(file, r + 59, "pw");
  PutC(file, r + 74, "old.cmd");
  PutByte(file, r + 87, 1);
  PutC(file, r + 88, "01/02/93");
  PutByte(file, r + 97, 4);
  Put16(file, r + 98, 300);
  PutByte(file, r + 100, 'T');
  PutByte(file, r + 101, 'Z');
  // Byte 102 of a record reads back as the entry's changed flag, set to zero here.
  PutByte(file, r + 102, 0);
  ASSERT_EQ(Load(file), kBookOldKr);
  const PhoneEntry& e = gPhoneBook.entries[2];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Old Timer");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0142");
  EXPECT_EQ(+e.speed, 2400);
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.parity, 2);
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(ENTRY_TEXT(e.password), "pw");
  EXPECT_EQ(ENTRY_TEXT(e.script), "old.cmd");
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "01/02/93");
  EXPECT_EQ(e.reserved, 4);
  EXPECT_EQ(+e.total_calls, 300);
  EXPECT_EQ(e.emulation, 'T');
  EXPECT_EQ(e.protocol, 'Z');
  EXPECT_EQ(e.changed, 0);
  EXPECT_EQ(ENTRY_TEXT(e.info_file), "");
  EXPECT_EQ(BookDialCode('C'), "9,");

  BookSetDialCode('D', "*70");
  gPhoneBook.entries[2].total_calls = 301;
  gPhoneBook.entries[2].changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  // The new code D lands in the fourth 32-byte header field with its terminator.
  EXPECT_EQ(after.substr(3 * 32, 4), std::string("*70\0", 4));
  EXPECT_EQ(Get16(after, r + 98), 301u);
  // The changed flag set before the save is not stored: byte 102 still holds zero.
  EXPECT_EQ(after[r + 102], '\0');
}

TEST_F(ForeignDirectoryTest, PcPlusCodesRecordsAndParityCodes) {
  std::string file = Pattern(15050);
  PutC(file, 0, "ATDT9,");
  // The code field is 25 bytes, but only the first 20 characters become the code.
  PutC(file, 25, "1234567890123456789012");  // 22 characters: 20 are taken
  size_t r = 250 + 1 * 74;
  // Trailing spaces in the name and number fields are trimmed on load, as the expected values
  // show.
  PutC(file, r + 0, "Spacey BBS      ");
  PutC(file, r + 25, "555 0100   ");
  Put16(file, r + 46, 19200);
  // The file's parity codes and the entry's differ: file 1 reads as entry parity 2, file 2 as 1,
  // and any other code, such as 7, as 0.
  PutByte(file, r + 48, 1);  // odd
  PutByte(file, r + 49, 7);
  PutByte(file, r + 50, 1);
  PutByte(file, r + 51, 1);
  PutC(file, r + 52, "sp.cmd");
  PutC(file, r + 61, "12/31/99XY");  // 8 characters are taken
  PutByte(file, r + 72, 'K');
  PutByte(file, r + 73, 'A');
  PutByte(file, 250 + 2 * 74 + 48, 2);  // even
  PutByte(file, 250 + 3 * 74 + 48, 7);  // reads as none
  ASSERT_EQ(Load(file), kBookPcPlusTd);
  EXPECT_EQ(BookDialCode('A'), "ATDT9,");
  EXPECT_EQ(BookDialCode('B'), "12345678901234567890");
  const PhoneEntry& e = gPhoneBook.entries[1];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Spacey BBS");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555 0100");
  EXPECT_EQ(+e.speed, 19200);
  EXPECT_EQ(e.parity, 2);
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(ENTRY_TEXT(e.script), "sp.cmd");
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "12/31/99");
  EXPECT_EQ(e.protocol, 'K');
  EXPECT_EQ(e.emulation, 'A');
  EXPECT_EQ(gPhoneBook.entries[2].parity, 1);
  EXPECT_EQ(gPhoneBook.entries[3].parity, 0);

  // A changed code is written into its 25 bytes; the unchanged long code
  // keeps all 22 of its characters.
  BookSetDialCode('A', "ATDP");
  // Entry parity 1 is written back as file code 2.
  gPhoneBook.entries[1].parity = 1;  // even
  gPhoneBook.entries[1].changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  // A changed code is written from the field's start and padded with zeros to its 25 bytes.
  EXPECT_EQ(after.substr(0, 25), std::string("ATDP") + std::string(21, '\0'));
  EXPECT_EQ(after.substr(25, 25), file.substr(25, 25));
  EXPECT_EQ(after[r + 48], 2);
  // The name goes back without the trailing spaces it was read with, and the rest of its 25 bytes
  // become zeros.
  EXPECT_EQ(after.substr(r, 25), std::string("Spacey BBS") + std::string(15, '\0'));
}

TEST_F(ForeignDirectoryTest, ProcommPlusTakesTheConfiguredSpeedAndKeepsTheSpeedBytes) {
  // This layout takes each entry's speed from the configured line speed rather than from the
  // record.
  gConfig.Line.Speed = 4800;
  std::string file = Pattern(23050);
  // All ten header codes are empty texts.
  for (int i = 0; i < 10; ++i) PutC(file, i * 25, "");
  size_t r = 250 + 4 * 114;
  PutC(file, r, "Plus BBS");
  Put16(file, r + 46, 0x1234);
  ASSERT_EQ(Load(file), kBookProcommPlus);
  EXPECT_EQ(Name(4), "Plus BBS");
  EXPECT_EQ(+gPhoneBook.entries[4].speed, 4800);

  gPhoneBook.entries[4].speed = 38400;
  ENTRY_SET_TEXT(gPhoneBook.entries[4].name, "Plus BBS 2");
  gPhoneBook.entries[4].changed = 1;
  BookSetDialCode('J', "70#");
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  // Only the header codes and record 4 may differ after the save.
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == file[i]) continue;
    ASSERT_TRUE(i < 250 || (i >= r && i < r + 114)) << "byte " << i << " changed";
  }
  // Bytes 46 and 47 of the record, outside the written ranges, keep their value though the entry's
  // speed changed to 38400.
  EXPECT_EQ(Get16(after, r + 46), 0x1234u);
  EXPECT_EQ(after.substr(9 * 25, 4), std::string("70#\0", 4));
  EXPECT_EQ(after.substr(r, 11), std::string("Plus BBS 2\0", 11));
}

// One numeric-layout Qmodem record at slot `slot`.
void PutQmodemNumeric(std::string& file, int slot) {
  // Qmodem has no header: record n starts at n × 118, with P-string texts and byte 86 holding the
  // duplex letter.
  size_t r = slot * 118;
  PutP(file, r + 0, "Q BBS");
  PutP(file, r + 30, "555-0111");
  Put16(file, r + 50, 2400);
  PutByte(file, r + 52, 8);
  PutByte(file, r + 54, 1);
  PutByte(file, r + 56, 1);
  PutP(file, r + 57, "q.cmd");
  PutP(file, r + 70, "02/02/95");
  Put16(file, r + 79, 12);
  PutByte(file, r + 85, 'Z');
  PutByte(file, r + 86, 'H');
  PutP(file, r + 87, "qpw");
}

TEST_F(ForeignDirectoryTest, QmodemNumericLayoutAndCodesInQmodemPre) {
  std::string file = Pattern(23600);
  PutQmodemNumeric(file, 0);
  // Record 1's duplex letter F reads as duplex 0, against H in record 0, which reads as 1.
  PutByte(file, 118 + 86, 'F');
  // QMODEM.PRE holds one code per line, A first; the CRLF and LF line ends both read as plain
  // codes.
  WriteFileBytes(dir_.File("qmodem.pre"), "ATDT\r\n*70,\n");
  ASSERT_EQ(Load(file), kBookQmodem);
  const PhoneEntry& e = gPhoneBook.entries[0];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Q BBS");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0111");
  EXPECT_EQ(+e.speed, 2400);
  EXPECT_EQ(e.data_bits, 8);
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(e.parity, 1);
  EXPECT_EQ(ENTRY_TEXT(e.script), "q.cmd");
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "02/02/95");
  EXPECT_EQ(+e.total_calls, 12);
  EXPECT_EQ(e.protocol, 'Z');
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(ENTRY_TEXT(e.password), "qpw");
  EXPECT_EQ(gPhoneBook.entries[1].duplex, 0);
  EXPECT_EQ(BookDialCode('A'), "ATDT");
  EXPECT_EQ(BookDialCode('B'), "*70,");
  EXPECT_EQ(BookDialCode('C'), "");

  // Saved unchanged, QMODEM.PRE keeps its own line ends.
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  // A save that changed no code leaves QMODEM.PRE as it was, CRLF included.
  EXPECT_EQ(ReadFileBytes(dir_.File("qmodem.pre")), "ATDT\r\n*70,\n");

  BookSetDialCode('C', "9,");
  PhoneEntry& w = gPhoneBook.entries[0];
  ENTRY_SET_TEXT(w.name, "A name of exactly thirty chars");  // cut to 29 in the 30-byte field
  w.duplex = 0;
  w.changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  // Once a code changed, the file is rewritten with ten LF-ended lines, one per code, the empty
  // ones as blank lines.
  EXPECT_EQ(ReadFileBytes(dir_.File("qmodem.pre")), "ATDT\n*70,\n9,\n\n\n\n\n\n\n\n");
  std::string after = Bytes();
  // The 30-byte name field holds a length byte and at most 29 characters, so the 30-character name
  // is cut to 29.
  EXPECT_EQ(after[0], 29);
  EXPECT_EQ(after.substr(1, 29), "A name of exactly thirty char");
  // Duplex 0 is written as the letter F.
  EXPECT_EQ(after[86], 'F');
  EXPECT_EQ(after[30], 8);  // the number's length byte
  EXPECT_EQ(after.substr(31, 8), "555-0111");

  // Without QMODEM.PRE the codes stay empty on load and none is written.
  ASSERT_EQ(std::remove(dir_.File("qmodem.pre").c_str()), 0);
  gPhoneBook = PhoneBook{};
  ASSERT_EQ(BookLoad("BOOK.DIR"), kBookQmodem);
  EXPECT_EQ(BookDialCode('A'), "");
  BookSetDialCode('A', "ATDT");
  gPhoneBook.entries[0].changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  // When QMODEM.PRE was absent at load, a save does not create it even after a code changed.
  EXPECT_FALSE(FileExistsNoCase(dir_.path(), "QMODEM.PRE"));
}

TEST_F(ForeignDirectoryTest, QmodemLetterLayoutIsChosenByTheFirstRecord) {
  std::string file = Pattern(23600);
  // The first record's byte 56 picks the layout for the whole file; 5 is not one of the numeric
  // layout's values.
  PutByte(file, 56, 5);  // neither 0, 1 nor 2: letters
  size_t r = 118;
  PutP(file, r + 0, "Letters");
  PutP(file, r + 30, "1-555-0112");
  // In the letters layout the speed comes from offset 111 instead, and bytes 50 and 70 onward are
  // outside its written ranges.
  Put16(file, r + 50, 1200);  // not used by this layout
  Put16(file, r + 52, 7);
  Put16(file, r + 54, 2);
  // The parity letter E reads as 1 and O as 2; record 0's byte 5 reads as 0.
  PutByte(file, r + 56, 'E');
  PutP(file, r + 70, "01/01/01");  // not used by this layout
  Put16(file, r + 111, 9600);
  PutByte(file, 2 * 118 + 56, 'O');
  ASSERT_EQ(Load(file), kBookQmodem);
  EXPECT_EQ(gPhoneBook.entries[0].parity, 0);
  const PhoneEntry& e = gPhoneBook.entries[1];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Letters");
  EXPECT_EQ(ENTRY_TEXT(e.number), "1-555-0112");
  EXPECT_EQ(+e.speed, 9600);
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.stop_bits, 2);
  EXPECT_EQ(e.parity, 1);
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "");
  EXPECT_EQ(gPhoneBook.entries[2].parity, 2);

  PhoneEntry& w = gPhoneBook.entries[1];
  w.data_bits = 8;
  w.parity = 2;
  w.speed = 19200;
  ENTRY_SET_TEXT(w.last_call, "09/09/09");
  w.changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  EXPECT_EQ(Get16(after, r + 52), 8u);
  // Parity 2 is written back as the letter O.
  EXPECT_EQ(after[r + 56], 'O');
  EXPECT_EQ(Get16(after, r + 111), 19200u);
  // These bytes keep their old contents: the speed went to offset 111, and the date bytes are not
  // written.
  EXPECT_EQ(Get16(after, r + 50), 1200u);
  EXPECT_EQ(after.substr(r + 70, 9), file.substr(r + 70, 9));
}

TEST_F(ForeignDirectoryTest, Qmodem50Records) {
  std::string file = Pattern(23800);
  // Qmodem 5.0 records are 119 bytes with no header; the speed is a 32-bit value at offset 63 and
  // the parity letter at 69.
  size_t r = 5 * 119;
  PutP(file, r + 0, "Fifty");
  PutP(file, r + 28, "555-0150");
  PutP(file, r + 48, "secret");
  Put32(file, r + 63, 115200);
  PutByte(file, r + 67, 8);
  PutByte(file, r + 68, 1);
  PutByte(file, r + 69, 'O');
  PutP(file, r + 71, "fifty.cmd");
  Put16(file, r + 91, 77);
  PutByte(file, r + 95, 'Y');
  PutByte(file, r + 96, 'H');
  ASSERT_EQ(Load(file), kBookQmodem50);
  const PhoneEntry& e = gPhoneBook.entries[5];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Fifty");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0150");
  EXPECT_EQ(ENTRY_TEXT(e.password), "secret");
  EXPECT_EQ(+e.speed, 115200);
  EXPECT_EQ(e.data_bits, 8);
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(e.parity, 2);
  EXPECT_EQ(ENTRY_TEXT(e.script), "fifty.cmd");
  EXPECT_EQ(+e.total_calls, 77);
  EXPECT_EQ(e.protocol, 'Y');
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "");

  PhoneEntry& w = gPhoneBook.entries[5];
  // The password field is a length byte and 14 characters, so the save keeps only the first 14.
  ENTRY_SET_TEXT(w.password, "a much longer password");  // 14 characters fit
  w.changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  EXPECT_EQ(after[r + 48], 14);
  EXPECT_EQ(after.substr(r + 49, 14), "a much longer ");
}

TEST_F(ForeignDirectoryTest, BoyanSpeedCodesAndFixedValues) {
  gConfig.Line.Speed = 2400;
  std::string file = Pattern(14000);
  // Boyan texts are P-strings; the record's mapped bytes start at offset 1.
  PutP(file, 1, "Boyan Board");
  PutP(file, 31, "555-0170");
  PutP(file, 48, "b.cmd");
  // A speed code outside the layout's list loads as the configured line speed, 2400 here; code 4,
  // in record 1, loads as 9600.
  PutByte(file, 57, 7);  // no speed of the list: the blank value
  PutByte(file, 58, 2);
  PutByte(file, 59, 'Y');
  PutText(file, 60, "11/22");
  PutByte(file, 65, 'A');
  PutByte(file, 70 + 57, 4);
  ASSERT_EQ(Load(file), kBookBoyan);
  const PhoneEntry& e = gPhoneBook.entries[0];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Boyan Board");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0170");
  EXPECT_EQ(ENTRY_TEXT(e.script), "b.cmd");
  EXPECT_EQ(+e.speed, 2400);
  EXPECT_EQ(e.parity, 2);
  EXPECT_EQ(e.protocol, 'Y');
  EXPECT_EQ(ENTRY_TEXT(e.last_call), "11/22");
  EXPECT_EQ(e.emulation, 'A');
  // Total calls, duplex, password, stop bits and data bits do not come from the record; they take
  // the fixed values checked here.
  EXPECT_EQ(+e.total_calls, 0);
  EXPECT_EQ(e.duplex, 0);
  EXPECT_EQ(ENTRY_TEXT(e.password), "");
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(e.data_bits, 8);
  EXPECT_EQ(+gPhoneBook.entries[1].speed, 9600);

  // 57600 has no speed code, so the file keeps code 7; 38400 in record 1 is written as code 6.
  gPhoneBook.entries[0].speed = 57600;  // no code: the file's code stays
  gPhoneBook.entries[0].emulation = 'V';  // not written back
  gPhoneBook.entries[0].changed = 1;
  gPhoneBook.entries[1].speed = 38400;
  gPhoneBook.entries[1].changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  EXPECT_EQ(after[57], 7);
  EXPECT_EQ(after[65], 'A');
  EXPECT_EQ(after[70 + 57], 6);
}

TEST_F(ForeignDirectoryTest, ProcommHasOneHundredSlotsAndPlaceholders) {
  std::string file = Pattern(6150);
  size_t r = 150;
  // Procomm fields are space-padded C-strings, trimmed on load; the speed is ASCII text in six
  // bytes and parity, data bits and duplex are characters.
  PutC(file, r + 0, "Procomm Place           ");
  PutC(file, r + 25, "555-0160      ");
  PutText(file, r + 40, std::string("2400\0\0", 6));
  PutByte(file, r + 46, 'E');
  PutByte(file, r + 47, '7');
  PutByte(file, r + 48, '1');
  PutByte(file, r + 49, 'Y');
  PutText(file, r + 50, "pp.cmd    ");
  // Record 1 holds dots in its name and number, which load as a blank slot.
  PutC(file, r + 60, "........................");
  PutC(file, r + 60 + 25, ". ... ...-....");
  // The hundredth record, at 150 + 99 × 60, is the last one in the file.
  PutC(file, 150 + 99 * 60, "Last");
  ASSERT_EQ(Load(file), kBookProcomm);
  EXPECT_EQ(gPhoneBook.lastSlot, 99);
  const PhoneEntry& e = gPhoneBook.entries[0];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Procomm Place");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0160");
  EXPECT_EQ(+e.speed, 2400);
  EXPECT_EQ(e.parity, 1);
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(ENTRY_TEXT(e.script), "pp.cmd");
  EXPECT_TRUE(BookSlotBlank(gPhoneBook.entries[1]));
  EXPECT_EQ(Name(99), "Last");
  // Slots 100 to 199 have no record and stay blank.
  for (int i = 100; i < 200; ++i) ASSERT_TRUE(BookSlotBlank(gPhoneBook.entries[i])) << i;

  // Slots behind the hundredth are never written; a blank slot is written
  // with the placeholders it was read from.
  ENTRY_SET_TEXT(gPhoneBook.entries[150].name, "Beyond");
  gPhoneBook.entries[150].changed = 1;
  gPhoneBook.entries[1].changed = 1;
  gPhoneBook.entries[0].speed = 14400;
  gPhoneBook.entries[0].duplex = 0;
  gPhoneBook.entries[0].changed = 1;
  ASSERT_EQ(BookSave("BOOK.DIR"), 0);
  std::string after = Bytes();
  ASSERT_EQ(after.size(), 6150u);
  // The speed text is rewritten as 14400 with a zero in its sixth byte, and duplex 0 as N.
  EXPECT_EQ(after.substr(r + 40, 6), std::string("14400\0", 6));
  EXPECT_EQ(after[r + 49], 'N');
  // Blank slot 1, marked changed, goes back with the dot placeholders it was read from.
  EXPECT_EQ(after.substr(r + 60, 25), std::string("........................\0", 25));
  EXPECT_EQ(after.substr(r + 85, 15), std::string(". ... ...-....\0", 15));
  // Slot 150 has no record in the 6150-byte file, so its name appears nowhere.
  EXPECT_EQ(after.find("Beyond"), std::string::npos);
}

// Telix records: name, number, speed code, data and stop bits, script,
// terminal code, protocol letter, password.
std::string TelixFile(int records) {
  // Records start after a 64-byte header, every 86 bytes; speed code 7 loads as 57600 and 8 as
  // 115200.
  std::string file = Pattern(64 + 86 * records);
  for (int i = 0; i < records; ++i) {
    size_t r = 64 + 86 * i;
    PutC(file, r + 0, "Telix " + std::to_string(i + 1));
    PutC(file, r + 25, "555-010" + std::to_string(i + 1));
    PutByte(file, r + 42, 7 + (i == 2));  // 57600, then 115200
    PutByte(file, r + 44, 7);
    PutByte(file, r + 45, 2);
    PutC(file, r + 46, "tlx.cmd");
    // Terminal code 0 loads as emulation T; codes 1 and 2 load as A.
    PutByte(file, r + 66, i);  // T, A, A
    PutByte(file, r + 67, 'Z');
    PutC(file, r + 72, "telixpw");
  }
  return file;
}

TEST_F(ForeignDirectoryTest, TelixDirectoryBecomesANewNativeBook) {
  std::string telix = TelixFile(3);
  std::string offered;
  // The asker is a lambda without captures, so it reaches the local string through this static
  // pointer.
  static std::string* offeredName;
  offeredName = &offered;
  BookSetConversionNameAsker([](std::string* name) {
    *offeredName = *name;
    *name = "converted";
    return true;
  });
  WriteFileBytes(dir_.File("TELIX.FON"), telix);
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, "TELIX.FON");
  ASSERT_EQ(BookLoad("TELIX.FON"), kBookNative);
  // The asker is offered TLX2KR as the name and answers "converted"; the new book is written under
  // the upper-cased name as a native 43920-byte file, and the Telix file stays untouched.
  EXPECT_EQ(offered, "TLX2KR");
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "converted");
  EXPECT_EQ(ReadFileBytes(dir_.File("CONVERTED")).size(), 43920u);
  EXPECT_EQ(ReadFileBytes(dir_.File("TELIX.FON")), telix);
  EXPECT_EQ(gPhoneBook.kind, kBookNative);
  EXPECT_TRUE(gPhoneBook.exists);

  const PhoneEntry& e = gPhoneBook.entries[0];
  EXPECT_EQ(ENTRY_TEXT(e.name), "Telix 1");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0101");
  EXPECT_EQ(+e.speed, 57600);
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.stop_bits, 2);
  EXPECT_EQ(ENTRY_TEXT(e.script), "tlx.cmd");
  EXPECT_EQ(e.emulation, 'T');
  EXPECT_EQ(e.protocol, 'Z');
  EXPECT_EQ(ENTRY_TEXT(e.password), "telixpw");
  EXPECT_EQ(gPhoneBook.entries[1].emulation, 'A');
  EXPECT_EQ(+gPhoneBook.entries[2].speed, 115200);
  int named = 0, blank = 0;
  for (const PhoneEntry& s : gPhoneBook.entries) {
    named += !BookSlotBlank(s);
    blank += BookSlotBlank(s);
  }
  // The three Telix records fill slots 0 to 2; the other 197 of the 200 slots are blank.
  EXPECT_EQ(named, 3);
  EXPECT_EQ(blank, 197);

  // Without a name (ESC) or without an asker the load fails.
  BookSetConversionNameAsker([](std::string*) { return false; });
  // Refusing a name, or having no asker at all, fails the load with -1, and the Telix file is
  // still untouched.
  EXPECT_EQ(BookLoad("TELIX.FON"), -1);
  BookSetConversionNameAsker(nullptr);
  EXPECT_EQ(BookLoad("TELIX.FON"), -1);
  EXPECT_EQ(ReadFileBytes(dir_.File("TELIX.FON")), telix);
}

TEST_F(ForeignDirectoryTest, ShortImagesAreReadAndWrittenOnlyWithinTheirBytes) {
  // Images cut short of their kind's size: whole records only.
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.label);
    // The image holds the header, one whole record and half of a second, all of it 0x41 bytes,
    // which read as text such as AAA.
    std::vector<uint8_t> image(c.header + c.recordSize + c.recordSize / 2, 0x41);
    gPhoneBook = PhoneBook{};
    BookClearAll();
    EXPECT_EQ(ForeignLoad(c.kind, image, dir_.File("nowhere/BOOK"), gPhoneBook), c.kind);
    EXPECT_EQ(Name(0).substr(0, 3), "AAA");
    EXPECT_TRUE(BookSlotBlank(gPhoneBook.entries[1]));
    for (PhoneEntry& e : gPhoneBook.entries) e.changed = 1;
    // Every slot is marked changed, but the saved image keeps the input's size and only slot 0,
    // the one whole record, is written and has its flag cleared.
    std::vector<uint8_t> saved = ForeignSave(c.kind, image, dir_.File("nowhere/BOOK"), gPhoneBook);
    EXPECT_EQ(saved.size(), image.size());
    EXPECT_EQ(gPhoneBook.entries[0].changed, 0);
    EXPECT_EQ(gPhoneBook.entries[1].changed, 1);
  }
  std::vector<uint8_t> tiny(10, 0);
  // A Telix image shorter than its 64-byte header converts no record; 40 bytes past two whole
  // records are dropped, so two are converted.
  EXPECT_EQ(TelixConvert(tiny, gPhoneBook), 0);
  EXPECT_EQ(TelixConvert(std::vector<uint8_t>(64 + 86 * 2 + 40, 0x41), gPhoneBook), 2);
}

}  // namespace
