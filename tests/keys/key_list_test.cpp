// KEYLIST: where it is found, how it is read, the fatal exit when it is
// missing, and the installed list itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "keys/key_list.h"
#include "keys/key_sets.h"
#include "support/temp_dir.h"

namespace {

// The installed list, read from the source tree.
std::string SourceKeyList() {
  std::string here = __FILE__;
  // Cuts this file's path at its last "/tests/keys/" and appends "/data/KEYLIST", so the checked
  // list is the one in the source tree, whatever the working directory.
  return here.substr(0, here.rfind("/tests/keys/")) + "/data/KEYLIST";
}

class KeyListTest : public ::testing::Test {
 protected:
  // KRTERM_DATA is saved and cleared so that only tests which set it see a data directory;
  // TearDown restores or removes it.
  void SetUp() override {
    const char* old = std::getenv("KRTERM_DATA");
    hadData_ = old != nullptr;
    if (old) oldData_ = old;
    unsetenv("KRTERM_DATA");
  }
  void TearDown() override {
    if (hadData_)
      setenv("KRTERM_DATA", oldData_.c_str(), 1);
    else
      unsetenv("KRTERM_DATA");
  }
  TempDir work_, data_;
  bool hadData_ = false;
  std::string oldData_;
};

// The current directory's lower-case "keylist" wins over the data directory's KEYLIST, and the
// path is given relative. Codes are read as hex: "2000" gives 0x2000, and an unlisted code gives
// an empty name.
TEST_F(KeyListTest, CurrentDirectoryInAnyCaseComesBeforeDataDirectory) {
  WriteFileBytes(work_.File("keylist"), "Alt+D 2000\nPgUp 4900\n");
  WriteFileBytes(data_.File("KEYLIST"), "Other 1234\n");
  setenv("KRTERM_DATA", data_.path().c_str(), 1);
  ScopedChdir in(work_.path());
  EXPECT_EQ(KeyListPath(), "keylist");
  std::vector<KeyListEntry> entries;
  ASSERT_TRUE(KeyListRead(&entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Alt+D");
  EXPECT_EQ(entries[0].code, 0x2000);
  EXPECT_EQ(KeyListNameOf(0x4900), "PgUp");
  EXPECT_EQ(KeyListNameOf(0x1234), "");
}

TEST_F(KeyListTest, DataDirectoryIsUsedWhenTheCurrentDirectoryHasNone) {
  // Mixed-case "KeyList" is still found in the data directory, its full path is returned, and
  // lower-case hex "3b00" gives 0x3B00.
  WriteFileBytes(data_.File("KeyList"), "Ctrl+Home 7700\n\nbad line\nF1 3b00\n");
  setenv("KRTERM_DATA", data_.path().c_str(), 1);
  ScopedChdir in(work_.path());
  EXPECT_EQ(KeyListPath(), data_.File("KeyList"));
  std::vector<KeyListEntry> entries;
  ASSERT_TRUE(KeyListRead(&entries));
  ASSERT_EQ(entries.size(), 2u);  // blank and malformed lines are skipped
  EXPECT_EQ(entries[1].name, "F1");
  EXPECT_EQ(entries[1].code, 0x3B00);
}

TEST_F(KeyListTest, MissingEverywhereEndsTheProgramWithExitCodeOne) {
  // The threadsafe style re-runs the test binary for the death check. The read reports failure,
  // but the name lookup ends the process with code 1 and the message.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedChdir in(work_.path());
  if (!KeyListPath().empty()) GTEST_SKIP() << "a KEYLIST is installed beside the test program";
  std::vector<KeyListEntry> entries;
  EXPECT_FALSE(KeyListRead(&entries));
  EXPECT_EXIT(KeyListNameOf(0x2000), ::testing::ExitedWithCode(1), "Sorry: File KEYLIST could not be opened.");
}

TEST(InstalledKeyList, ListsEveryBoundKeyOnceWithNamesThatFitTheRecord) {
  std::string text = ReadFileBytes(SourceKeyList());
  ASSERT_FALSE(text.empty());
  std::set<uint16_t> codes;
  std::set<std::string> names;
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    // A last line without a newline is read to the end; a trailing newline ends the loop with no
    // empty line.
    pos = end == std::string::npos ? text.size() : end + 1;
    ++lines;
    size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.find(' ', space + 1), std::string::npos) << line;
    std::string name = line.substr(0, space);
    // Names stay under 20 characters, the width of the name field before the text at offset 20 in
    // a macro record.
    EXPECT_LT(name.size(), 20u) << name;
    EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
    EXPECT_TRUE(codes.insert(static_cast<uint16_t>(std::stoul(line.substr(space + 1), nullptr, 16))).second)
        << "duplicate code in " << line;
  }
  // At most 150 lines, the record count a macro file keeps.
  EXPECT_LE(lines, 150u);
  // The loop variable is unsigned rather than uint16_t so the loop can end after 0xFFFF. Every
  // code with a non-empty binding in any set must appear in the list.
  for (unsigned code = 0; code <= 0xFFFF; ++code)
    for (int set = 0; set < kKeySetCount; ++set)
      if (*KeySetBinding(static_cast<uint16_t>(code), set)) {
        EXPECT_TRUE(codes.count(static_cast<uint16_t>(code))) << std::hex << code << " is bound but not listed";
      }
  for (const char* common : {"F1", "F12", "Shift+F1", "Ctrl+F10", "Alt+F10", "Alt+A", "Alt+0", "Home", "Ctrl+PgUp",
                             "Alt+Del", "Ctrl+2", "Shift+Tab"})
    EXPECT_TRUE(names.count(common)) << common;
}

}  // namespace
