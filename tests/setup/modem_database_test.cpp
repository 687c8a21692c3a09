// The modem database reader against files laid out byte by byte, the text
// source parser, and the krmdm converter on the shipped modem list.
#include "setup/modem_database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "setup/modem_source.h"
#include "support/temp_dir.h"

namespace {

// Overwrites s.size() bytes starting at offset, so the record keeps its length as long as the text
// fits before its end; no terminator is written, and the zeros or filler already there end the
// string.
void Put(std::string* r, size_t offset, const std::string& s) { r->replace(offset, s.size(), s); }

// Writes v as four bytes, lowest first, whatever the host byte order; for example 57600 (0xE100)
// becomes 00 E1 00 00.
void Put32(std::string* r, size_t offset, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) (*r)[offset + i] = static_cast<char>(u >> (8 * i));
}

// The two-byte form of Put32, again lowest byte first; negative values keep their two's-complement
// bits through the unsigned cast.
void Put16(std::string* r, size_t offset, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  (*r)[offset] = static_cast<char>(u);
  (*r)[offset + 1] = static_cast<char>(u >> 8);
}

// A 342-byte record holding a name and the two text lengths; the texts are
// appended by the caller.
std::string Record(const std::string& name, int32_t programLength, int32_t notesLength) {
  // Starting from zeros leaves every field not written reading as an empty string or 0.
  std::string r(342, '\0');
  Put(&r, 0, name);
  Put32(&r, 334, programLength);
  Put32(&r, 338, notesLength);
  return r;
}

std::string Entry(const std::string& name, const std::string& program, const std::string& notes) {
  // Taking both lengths from the texts themselves keeps the header consistent with what follows,
  // so the next record starts right after the notes.
  return Record(name, static_cast<int32_t>(program.size()), static_cast<int32_t>(notes.size())) + program + notes;
}

// Any failure to list is a test failure here; the partial list is still returned for the
// comparison that follows.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  EXPECT_TRUE(ModemDatabaseNames(path, &names));
  return names;
}

// Each test gets a fresh temporary directory holding the database file under the name the reader
// looks for.
class ModemDatabaseTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    WriteFileBytes(path_, bytes);
    return path_;
  }
  TempDir dir_;
  // Declared after dir_ so the directory exists before its file name is built; swapping the two
  // members would call File on an unconstructed TempDir.
  std::string path_ = dir_.File("KR.MDM");
};

// The middle record is laid out field by field to pin every offset; the ones around it come from
// Entry.
TEST_F(ModemDatabaseTest, ListsNamesInOrderAndReadsEveryFieldOfAnEntry) {
  std::string full(342, '\0');
  Put(&full, 0, "Second modem");
  Put32(&full, 61, 57600);
  Put16(&full, 65, 1);
  Put16(&full, 67, 0);
  Put16(&full, 69, 1);
  Put(&full, 71, "AT&F&C1&D2^M");
  Put(&full, 132, "ATDP");
  Put(&full, 164, "W^M");
  Put(&full, 196, "^~+++^~ATH0^M");
  Put(&full, 228, "CONNECTED");
  Put(&full, 239, "BUSY");
  Put(&full, 260, "NO DIAL TONE");
  Put(&full, 281, "NO ANSWER");
  Put(&full, 302, "NO CARRIER");
  Put(&full, 323, "ERR");
  // 14 and 11 are the sizes of the program and notes appended just below.
  Put32(&full, 334, 14);
  Put32(&full, 338, 11);
  full += "AT&F&C1&D2&W^M";
  full += "Read this.\n";
  // Byte offsets: the first entry is 342 bytes, the second 342 + 14 + 11 = 367, so the third
  // starts at 709; the reader has to skip the texts to find it.
  Write(Entry("First modem", "", "") + full + Entry("Third modem", "ATZ^M", ""));

  EXPECT_EQ(Names(path_), (std::vector<std::string>{"First modem", "Second modem", "Third modem"}));

  ModemEntry e;
  // Entries are numbered from 1 in file order.
  ASSERT_TRUE(ModemEntryRead(path_, 2, &e));
  EXPECT_EQ(e.name, "Second modem");
  EXPECT_EQ(e.speed, 57600);
  EXPECT_EQ(e.xonXoff, 1);
  EXPECT_EQ(e.rtsCts, 0);
  EXPECT_EQ(e.lockedPort, 1);
  EXPECT_EQ(e.init, "AT&F&C1&D2^M");
  EXPECT_EQ(e.dialPrefix, "ATDP");
  EXPECT_EQ(e.dialSuffix, "W^M");
  EXPECT_EQ(e.hangup, "^~+++^~ATH0^M");
  EXPECT_EQ(e.connect, "CONNECTED");
  EXPECT_EQ(e.noConnect1, "BUSY");
  EXPECT_EQ(e.noConnect2, "NO DIAL TONE");
  EXPECT_EQ(e.noConnect3, "NO ANSWER");
  EXPECT_EQ(e.noConnect4, "NO CARRIER");
  EXPECT_EQ(e.error, "ERR");
  EXPECT_EQ(e.program, "AT&F&C1&D2&W^M");
  EXPECT_EQ(e.notes, "Read this.\n");

  // The entries around it: one with no texts at all, one after the texts.
  ASSERT_TRUE(ModemEntryRead(path_, 1, &e));
  EXPECT_EQ(e.name, "First modem");
  EXPECT_EQ(e.program, "");
  EXPECT_EQ(e.notes, "");
  ASSERT_TRUE(ModemEntryRead(path_, 3, &e));
  EXPECT_EQ(e.name, "Third modem");
  EXPECT_EQ(e.program, "ATZ^M");

  // Past the last entry and below zero are both refused rather than read as defaults.
  EXPECT_FALSE(ModemEntryRead(path_, 4, &e));
  EXPECT_FALSE(ModemEntryRead(path_, -1, &e));
}

// Index 0 never touches the records: even an empty file yields the built-in default modem.
TEST_F(ModemDatabaseTest, EmptyDatabaseListsNothingAndEntryZeroIsTheDefaultModem) {
  Write("");
  EXPECT_TRUE(Names(path_).empty());
  ModemEntry e;
  EXPECT_FALSE(ModemEntryRead(path_, 1, &e));

  ASSERT_TRUE(ModemEntryRead(path_, 0, &e));
  EXPECT_EQ(e.name, "Other modem not listed");
  EXPECT_EQ(e.speed, 2400);
  EXPECT_EQ(e.lockedPort, 0);
  EXPECT_EQ(e.rtsCts, 1);
  EXPECT_EQ(e.xonXoff, 0);
  EXPECT_EQ(e.init, "ATZ^M");
  EXPECT_EQ(e.dialPrefix, "ATDT");
  EXPECT_EQ(e.dialSuffix, "^M");
  EXPECT_EQ(e.hangup, "");
  EXPECT_EQ(e.connect, "CONNECT");
  EXPECT_EQ(e.noConnect1, "BUSY");
  EXPECT_EQ(e.noConnect2, "NO DIAL TONE");
  EXPECT_EQ(e.noConnect3, "VOICE");
  EXPECT_EQ(e.noConnect4, "NO CARRIER");
  EXPECT_EQ(e.error, "ERROR");
  EXPECT_EQ(e.program, "");
  EXPECT_EQ(e.notes, "");

  std::vector<std::string> names;
  // A missing file fails both calls, unlike an empty one.
  EXPECT_FALSE(ModemDatabaseNames(dir_.File("missing"), &names));
  EXPECT_FALSE(ModemEntryRead(dir_.File("missing"), 1, &e));
}

// Fields never written keep the 'x' filler, so their lengths show each field's width minus one: 32
// bytes for the dial prefix give 31, 21 for the fourth message give 20.
TEST_F(ModemDatabaseTest, StringsAreTakenOnlyWithinTheirFields) {
  // Every field filled to its last byte with no terminator: each string stops
  // one byte short of its field and never runs into the next one.
  std::string r(342, 'x');
  Put(&r, 0, std::string(61, 'N'));
  Put(&r, 71, std::string(61, 'I'));
  Put(&r, 228, std::string(11, 'C'));
  Put(&r, 323, std::string(11, 'E'));
  // Zero text lengths keep the filler bytes after the record from being read as texts or as a
  // second entry.
  Put32(&r, 334, 0);
  Put32(&r, 338, 0);
  Write(r);
  EXPECT_EQ(Names(path_), std::vector<std::string>{std::string(60, 'N')});
  ModemEntry e;
  ASSERT_TRUE(ModemEntryRead(path_, 1, &e));
  EXPECT_EQ(e.name, std::string(60, 'N'));
  EXPECT_EQ(e.init, std::string(60, 'I'));
  EXPECT_EQ(e.dialPrefix, std::string(31, 'x'));
  EXPECT_EQ(e.connect, std::string(10, 'C'));
  EXPECT_EQ(e.noConnect4, std::string(20, 'x'));
  EXPECT_EQ(e.error, std::string(10, 'E'));
}

// Damaged text lengths: the damaged entry is read with its texts cut at the
// end of the file (a negative length reads as empty) and nothing after it is
// listed.
struct DamagedCase {
  // Used as the test name suffix.
  const char* label;
  std::string bytes;
  std::vector<std::string> names;
  // Expected texts of the last listed entry, which is the damaged one.
  std::string lastProgram, lastNotes;
};

// Shares the temporary file of ModemDatabaseTest while taking its bytes from the parameter.
class ModemDatabaseDamagedTest : public ModemDatabaseTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(ModemDatabaseDamagedTest, ReadsSafelyAndEndsTheList) {
  const DamagedCase& c = GetParam();
  Write(c.bytes);
  EXPECT_EQ(Names(path_), c.names);
  ModemEntry e;
  // The last listed entry is numbered names.size(), since entries count from 1.
  ASSERT_TRUE(ModemEntryRead(path_, static_cast<int>(c.names.size()), &e));
  EXPECT_EQ(e.name, c.names.back());
  EXPECT_EQ(e.program, c.lastProgram);
  EXPECT_EQ(e.notes, c.lastNotes);
  // Whatever bytes follow the damage never form another entry.
  EXPECT_FALSE(ModemEntryRead(path_, static_cast<int>(c.names.size()) + 1, &e));
}

// ProgramPastEnd keeps the 4 bytes present of 1000; LargestLengths shows INT32_MAX is cut to "xyz"
// without overflow; in NegativeNotes and NegativeProgram the following records are not listed and
// the "note" bytes are not read as notes; RecordCutShort drops a header of only 200 bytes and
// leaves entry A whole.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ModemDatabaseDamagedTest,
    ::testing::Values(
        DamagedCase{"ProgramPastEnd", Entry("A", "", "") + Record("B", 1000, 0) + "AT&F", {"A", "B"}, "AT&F", ""},
        DamagedCase{
            "NotesPastEnd", Entry("A", "", "") + Record("B", 2, 500) + "P1Some notes", {"A", "B"}, "P1", "Some notes"},
        DamagedCase{"LargestLengths", Record("A", INT32_MAX, INT32_MAX) + "xyz", {"A"}, "xyz", ""},
        DamagedCase{"NegativeNotes", Record("A", 3, -5) + "ATZ" + Entry("B", "", ""), {"A"}, "ATZ", ""},
        DamagedCase{"NegativeProgram",
                    Entry("A", "", "") + Record("B", -1, 4) + "note" + Entry("C", "", ""),
                    {"A", "B"},
                    "",
                    ""},
        DamagedCase{"RecordCutShort", Entry("A", "p", "n") + Record("B", 0, 0).substr(0, 200), {"A"}, "p", "n"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.label); });

// The trailing 'Z' shows the cut: at 1023 it survives, at 1024 and 5000 only the first 1023 bytes
// remain. The next entry is still found, so the reader skips the full stored length, not the kept
// part.
TEST_F(ModemDatabaseTest, NotesOf1024BytesOrMoreAreCutAndTheNextEntryStillFollows) {
  for (size_t length : {size_t{1023}, size_t{1024}, size_t{5000}}) {
    SCOPED_TRACE(length);
    std::string notes(length, 'n');
    notes.back() = 'Z';
    Write(Entry("Wordy", "AT^M", notes) + Entry("Next", "", "short"));
    EXPECT_EQ(Names(path_), (std::vector<std::string>{"Wordy", "Next"}));
    ModemEntry e;
    ASSERT_TRUE(ModemEntryRead(path_, 1, &e));
    EXPECT_EQ(e.notes, notes.substr(0, 1023));
    ASSERT_TRUE(ModemEntryRead(path_, 2, &e));
    EXPECT_EQ(e.name, "Next");
    EXPECT_EQ(e.notes, "short");
  }
}

// The environment variable is saved first and restored at the end so later tests see it unchanged.
TEST_F(ModemDatabaseTest, FoundInTheCurrentDirectoryThenInKrtermData) {
  TempDir data;
  WriteFileBytes(data.File("KR.MDM"), "from KRTERM_DATA");
  const char* old = std::getenv("KRTERM_DATA");
  std::string saved = old ? old : "";
  setenv("KRTERM_DATA", data.path().c_str(), 1);
  {
    // ScopedChdir returns to the previous directory when the block ends, before the variable is
    // restored.
    ScopedChdir in(dir_.path());
    EXPECT_EQ(ReadFileBytes(ModemDatabasePath()), "from KRTERM_DATA");
    // One in the current directory wins, whatever its letter case.
    WriteFileBytes(dir_.File("kr.mdm"), "from here");
    // The lowercase name in the current directory is found ahead of the KRTERM_DATA copy.
    EXPECT_EQ(ReadFileBytes(ModemDatabasePath()), "from here");
  }
  if (old)
    setenv("KRTERM_DATA", saved.c_str(), 1);
  else
    unsetenv("KRTERM_DATA");
}

// Lines of the text source that are refused, with the line named.
struct SourceErrorCase {
  const char* label;
  std::string text;
  std::string message;
};

class ModemSourceErrorTest : public ::testing::TestWithParam<SourceErrorCase> {};

// The message is compared whole, line number included.
TEST_P(ModemSourceErrorTest, RefusesWithTheLineNamed) {
  std::vector<ModemEntry> entries;
  std::string error;
  EXPECT_FALSE(ModemSourceParse(GetParam().text, &entries, &error));
  EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ModemSourceErrorTest,
    ::testing::Values(
        SourceErrorCase{"NameTooLong", "# c\nmodem " + std::string(61, 'n') + "\nspeed 1\n",
                        "line 2: name does not fit its field (60 bytes at most, 61 given)"},
        SourceErrorCase{"InitTooLong", "modem A\nspeed 2400\ninit " + std::string(61, 'I') + "\n",
                        "line 3: init does not fit its field (60 bytes at most, 61 given)"},
        SourceErrorCase{"ConnectTooLong", "modem A\nspeed 2400\n\nconnect CONNECTED!!\n",
                        "line 4: connect does not fit its field (10 bytes at most, 11 given)"},
        SourceErrorCase{"NotesTooLong",
                        "modem A\nspeed 1\nnotes " + std::string(1000, 'a') + "\nnotes " + std::string(22, 'b') + "\n",
                        "line 4: the notes do not fit (1023 bytes at most, lines joined by CR LF)"},
        SourceErrorCase{"UnknownKey", "modem A\nspeed 1\ndialprefix ATDT\n", "line 3: unknown key \"dialprefix\""},
        SourceErrorCase{"UnknownFlag", "modem A\nspeed 1\nflags rtscts dtr\n",
                        "line 3: flags may be only xonxoff, rtscts and lockedport"},
        SourceErrorCase{"BadSpeed", "modem A\nspeed fast\n",
                        "line 2: speed must be a positive number of bits per second"},
        SourceErrorCase{"KeyBeforeModem", "speed 2400\n", "line 1: \"speed\" before the first modem line"},
        SourceErrorCase{"NoSpeed", "modem A\nspeed 1\nmodem B\ninit ATZ\n", "line 3: modem \"B\" has no speed line"}),
    [](const ::testing::TestParamInfo<SourceErrorCase>& info) { return std::string(info.param.label); });

// CR LF endings, comments and blank lines are accepted; flags may come in any order, and an
// unnamed flag stays 0. Notes lines are joined by CR LF, so an empty first notes line leads the
// text with "\r\n". Only the one space after the key is dropped, which leaves " third" and the
// inner space of "AT Z^M", and a bare "connect" gives an empty text.
TEST(ModemSourceParse, ReadsABlockWithItsFlagsAndNotesLines) {
  std::vector<ModemEntry> entries;
  std::string error;
  ASSERT_TRUE(
      ModemSourceParse("# modems\r\n\nmodem First one\r\nspeed 19200\nflags lockedport xonxoff\n"
                       "init AT Z^M\nnotes\nnotes second line\nnotes  third\n"
                       "modem Second\nspeed 300\nconnect\n",
                       &entries, &error))
      << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "First one");
  EXPECT_EQ(entries[0].speed, 19200);
  EXPECT_EQ(entries[0].xonXoff, 1);
  EXPECT_EQ(entries[0].rtsCts, 0);
  EXPECT_EQ(entries[0].lockedPort, 1);
  EXPECT_EQ(entries[0].init, "AT Z^M");
  EXPECT_EQ(entries[0].notes, "\r\nsecond line\r\n third");
  EXPECT_EQ(entries[1].name, "Second");
  EXPECT_EQ(entries[1].connect, "");
  EXPECT_EQ(entries[1].notes, "");
}

// Runs through the shell with stdout discarded and stderr in errFile; returns the exit code, or -1
// when the process did not exit normally.
int RunKrmdm(const std::string& args, const std::string& errFile) {
  std::string command = std::string(KRMDM_PATH) + " " + args + " >/dev/null 2>" + errFile;
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Round trip: the parsed source is what the converter's output must read back as, entry by entry.
TEST(ModemDatabaseConverter, ShippedListReadsBackWithTheSourceValues) {
  std::string text = ReadFileBytes(KR_MODEMS_SOURCE);
  std::vector<ModemEntry> source;
  std::string error;
  ASSERT_TRUE(ModemSourceParse(text, &source, &error)) << error;
  // A short shipped list would mean the source was read only in part.
  ASSERT_GE(source.size(), 8u);

  TempDir dir;
  ASSERT_EQ(RunKrmdm(std::string(KR_MODEMS_SOURCE) + " " + dir.File("KR.MDM"), dir.File("err")), 0)
      << ReadFileBytes(dir.File("err"));
  std::vector<std::string> names;
  ASSERT_TRUE(ModemDatabaseNames(dir.File("KR.MDM"), &names));
  ASSERT_EQ(names.size(), source.size());

  // Makes sure the shipped list exercises both appended texts, not only the fixed fields.
  bool anyNotes = false, anyProgram = false;
  for (size_t i = 0; i < source.size(); ++i) {
    const ModemEntry& want = source[i];
    SCOPED_TRACE(want.name);
    ModemEntry got;
    ASSERT_TRUE(ModemEntryRead(dir.File("KR.MDM"), static_cast<int>(i + 1), &got));
    EXPECT_EQ(names[i], want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.speed, want.speed);
    EXPECT_EQ(got.xonXoff, want.xonXoff);
    EXPECT_EQ(got.rtsCts, want.rtsCts);
    EXPECT_EQ(got.lockedPort, want.lockedPort);
    // The field table's member pointers cover every fixed string field; its key names the one that
    // differs.
    for (size_t f = 0; f < kModemStringFieldCount; ++f)
      EXPECT_EQ(got.*kModemStringFields[f].member, want.*kModemStringFields[f].member) << kModemStringFields[f].key;
    EXPECT_EQ(got.program, want.program);
    EXPECT_EQ(got.notes, want.notes);
    anyNotes |= !got.notes.empty();
    anyProgram |= !got.program.empty();
  }
  EXPECT_TRUE(anyNotes);
  EXPECT_TRUE(anyProgram);

  // The entry for the program's own virtual modem, as the source spells it.
  auto it = std::find(names.begin(), names.end(), "Kestrune virtual modem (network)");
  ASSERT_NE(it, names.end());
  ModemEntry vm;
  // Converts the iterator offset into the 1-based entry number.
  ASSERT_TRUE(ModemEntryRead(dir.File("KR.MDM"), static_cast<int>(it - names.begin() + 1), &vm));
  EXPECT_EQ(vm.speed, 38400);
  EXPECT_EQ(vm.init, "ATZ^M");
  EXPECT_EQ(vm.dialPrefix, "ATDT");
  EXPECT_EQ(vm.dialSuffix, "^M");
  EXPECT_EQ(vm.connect, "CONNECT");
  EXPECT_EQ(vm.noConnect1, "BUSY");
  EXPECT_EQ(vm.noConnect2, "NO DIAL TONE");
  EXPECT_EQ(vm.noConnect3, "NO ANSWER");
  EXPECT_EQ(vm.noConnect4, "NO CARRIER");
  EXPECT_EQ(vm.error, "ERROR");
  EXPECT_NE(vm.notes.find("KRTERM_COM1=modem"), std::string::npos);
  EXPECT_NE(vm.notes.find("host:port"), std::string::npos);
}

// The prefix field holds 31 bytes, so 32 is one too many.
TEST(ModemDatabaseConverter, RefusesATextTooLongForItsFieldAndWritesNothing) {
  TempDir dir;
  WriteFileBytes(dir.File("modems.txt"), "modem A\nspeed 2400\nprefix " + std::string(32, 'D') + "\n");
  EXPECT_EQ(RunKrmdm(dir.File("modems.txt") + " " + dir.File("KR.MDM"), dir.File("err")), 1);
  EXPECT_NE(ReadFileBytes(dir.File("err")).find("line 3: prefix does not fit its field (31 bytes at most, 32 given)"),
            std::string::npos)
      << ReadFileBytes(dir.File("err"));
  // Checked in any letter case, so no file of that name may have been left behind.
  EXPECT_FALSE(FileExistsNoCase(dir.path(), "KR.MDM"));

  // --help succeeds; an input that does not exist fails with 1, like a refused line.
  EXPECT_EQ(RunKrmdm("--help", dir.File("err")), 0);
  EXPECT_EQ(RunKrmdm(dir.File("missing.txt") + " " + dir.File("KR.MDM"), dir.File("err")), 1);
}

}  // namespace
