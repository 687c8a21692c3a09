// The translate table file: a new identity file, loading and saving one half
// without touching the other, the backspace rule, and a file that cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "config/config.h"
#include "keys/translate_tables.h"
#include "support/temp_dir.h"

namespace {

// Each test uses a lower-case translate file name inside its own temp directory, and ends with the
// identity tables loaded again.
class XlateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    std::memset(gConfig.Options.XlateFile, 0, sizeof gConfig.Options.XlateFile);
    std::snprintf(gConfig.Options.XlateFile, sizeof gConfig.Options.XlateFile, "kr.xlt");
    in_ = std::make_unique<ScopedChdir>(dir_.path());
  }
  void TearDown() override {
    in_.reset();
    gConfig = saved_;
    XlateSetIdentity();
  }
  // Entry i of the half at byte offset base in the file image.
  static int Entry(const std::string& bytes, int base, int i) {
    // Entries are 16 bits wide, low byte first; the input half starts at offset 0 and the output
    // half at 512.
    return static_cast<uint8_t>(bytes[base + 2 * i]) | static_cast<uint8_t>(bytes[base + 2 * i + 1]) << 8;
  }

  Config saved_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> in_;
};

TEST_F(XlateFileTest, MissingFileIsCreatedAsIdentityInBothHalves) {
  // Both live tables are changed first, so the identity values checked below must have come from
  // the load.
  InXlate[65] = 0;
  OutXlate[8] = 0;
  XlateLoadBoth();
  std::string bytes = ReadFileBytes(dir_.File("KR.XLT"));
  ASSERT_EQ(bytes.size(), 1024u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(Entry(bytes, 0, i), i);
    ASSERT_EQ(Entry(bytes, 512, i), i);
    ASSERT_EQ(InXlate[i], i);
    ASSERT_EQ(OutXlate[i], i);
  }
}

TEST_F(XlateFileTest, SavingOneHalfLeavesTheOtherAndLoadsBack) {
  std::string image(1024, '\0');
  // Each half is filled with its own byte value, so any write to the wrong half shows.
  for (int i = 0; i < 512; ++i) image[i] = static_cast<char>(0x11);
  for (int i = 512; i < 1024; ++i) image[i] = static_cast<char>(0x22);
  WriteFileBytes(dir_.File("Kr.Xlt"), image);  // found in any case

  uint16_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint16_t>(i);
  table[65] = 97;
  // A value above 255 proves the file keeps all 16 bits of each entry.
  table[200] = 0x1234;
  ASSERT_TRUE(XlateSaveTable(table, kXlateInput));
  std::string bytes = ReadFileBytes(dir_.File("Kr.Xlt"));
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(Entry(bytes, 0, 65), 97);
  EXPECT_EQ(Entry(bytes, 0, 200), 0x1234);
  EXPECT_EQ(bytes.substr(512), image.substr(512));

  XlateLoadBoth();
  EXPECT_EQ(InXlate[65], 97);
  EXPECT_EQ(InXlate[200], 0x1234);
  // The output half was not touched, so its first entry is two 0x22 bytes.
  EXPECT_EQ(OutXlate[0], 0x2222);

  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint16_t>(255 - i);
  ASSERT_TRUE(XlateSaveTable(table, kXlateOutput));
  bytes = ReadFileBytes(dir_.File("Kr.Xlt"));
  EXPECT_EQ(Entry(bytes, 0, 65), 97);
  EXPECT_EQ(Entry(bytes, 512, 0), 255);
  uint16_t loaded[256];
  XlateLoadTable(kXlateOutput, loaded);
  // The reversed table holds 255 - i, so entry 10 is 245.
  EXPECT_EQ(loaded[10], 245);
}

TEST_F(XlateFileTest, BackspaceRuleSetsOutputEntryEightAndWritesOnlyTheOutputHalf) {
  XlateLoadBoth();
  InXlate[8] = 99;  // a live input change that is not saved by the rule
  // Sets output entry 8 to 127 in memory and in the file, leaving input entry 8 in the file at 8.
  XlateSetBackspaceIsDel(true);
  EXPECT_EQ(OutXlate[8], 127);
  std::string bytes = ReadFileBytes(dir_.File("KR.XLT"));
  EXPECT_EQ(Entry(bytes, 512, 8), 127);
  EXPECT_EQ(Entry(bytes, 0, 8), 8);
  XlateSetBackspaceIsDel(false);
  EXPECT_EQ(Entry(ReadFileBytes(dir_.File("KR.XLT")), 512, 8), 8);
  EXPECT_EQ(OutXlate[8], 8);
}

// The directory does not exist, so the file can be neither created nor saved, and loading falls
// back to identity tables.
TEST_F(XlateFileTest, FileThatCannotBeMadeLeavesIdentityTables) {
  std::snprintf(gConfig.Options.XlateFile, sizeof gConfig.Options.XlateFile, "no/such/dir/kr.xlt");
  InXlate[65] = 97;
  EXPECT_FALSE(XlateCreateFile());
  XlateLoadBoth();
  EXPECT_EQ(InXlate[65], 65);
  uint16_t table[256] = {};
  EXPECT_FALSE(XlateSaveTable(table, kXlateInput));
}

}  // namespace
