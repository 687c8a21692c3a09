// The macro file: a new file from KEYLIST and a key set, its byte layout, the
// help file, lookups, saving, key-set switching and the fatal exits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config/config.h"
#include "keys/key_list.h"
#include "keys/macro_file.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kKeyList = "Alt+D 2000\nAlt+V 2f00\nPgUp 4900\nAlt+Z 2c00\nF1 3b00\nUp 4800\n";

class MacroFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    std::memset(gConfig.Options.MacroFile, 0, sizeof gConfig.Options.MacroFile);
    std::snprintf(gConfig.Options.MacroFile, sizeof gConfig.Options.MacroFile, "kr.mac");
    gMacros.count = 0;
    gMacros.extra.clear();
    gMacros.loaded = false;
    WriteFileBytes(dir_.File("KEYLIST"), kKeyList);
    in_ = std::make_unique<ScopedChdir>(dir_.path());
    chooserCalls = 0;
  }
  void TearDown() override {
    in_.reset();
    gConfig = saved_;
    gMacros.count = 0;
    gMacros.extra.clear();
  }

  static int ChooseTelix() {
    ++chooserCalls;
    return 3;
  }
  static std::string Text(const char* key) {
    MacroRecord* r = MacroFindByName(key);
    return r ? r->Text : "<no record>";
  }

  static int chooserCalls;
  Config saved_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> in_;
};
int MacroFileTest::chooserCalls = 0;

TEST_F(MacroFileTest, MissingFileIsMadeFromKeyListWithTheChosenSet) {
  MacroLoadWith(ChooseTelix);
  EXPECT_EQ(chooserCalls, 1);
  ASSERT_EQ(gMacros.count, 6);
  EXPECT_EQ(Text("Alt+D"), "{DIALER}");
  EXPECT_EQ(Text("PgUp"), "{SEND FILES}");
  EXPECT_EQ(Text("Alt+V"), "");  // Telix leaves Alt+V free
  EXPECT_EQ(Text("F1"), "");
  EXPECT_EQ(Text("Up"), "\x1B[A");

  // Created in upper case, records in KEYLIST order, 103 bytes each, code little-endian.
  std::string bytes = ReadFileBytes(dir_.File("KR.MAC"));
  ASSERT_EQ(bytes.size(), 6u * 103u);
  EXPECT_STREQ(bytes.c_str(), "Alt+D");
  EXPECT_STREQ(bytes.c_str() + 20, "{DIALER}");
  EXPECT_EQ(bytes[101], '\x00');
  EXPECT_EQ(bytes[102], '\x20');
  EXPECT_STREQ(bytes.c_str() + 103, "Alt+V");
  EXPECT_EQ(static_cast<uint8_t>(bytes[5 * 103 + 102]), 0x48);

  EXPECT_EQ(ReadFileBytes(dir_.File("KR.MHF")), "DIALER=Alt+D\nSEND FILES=PgUp\nHELPSCREEN=Alt+Z\n");

  // An existing file (any case) is loaded as it is, without asking for a set.
  MacroLoadWith(ChooseTelix);
  EXPECT_EQ(chooserCalls, 1);
  EXPECT_EQ(gMacros.count, 6);
}

// A file cut short (a save that never finished in older versions) holds no
// usable record: it is made anew like a missing one.
TEST_F(MacroFileTest, EmptyOrCutFileIsMadeAnew) {
  for (size_t size : {0, 50, 102}) {
    WriteFileBytes(dir_.File("KR.MAC"), std::string(size, 'x'));
    chooserCalls = 0;
    MacroLoadWith(ChooseTelix);
    EXPECT_EQ(chooserCalls, 1) << size;
    EXPECT_EQ(gMacros.count, 6) << size;
    EXPECT_EQ(ReadFileBytes(dir_.File("KR.MAC")).size(), 6u * 103u) << size;
  }
}

// An exit before the file was read (a signal during start-up) leaves the
// user's file alone instead of writing an empty one over it.
TEST_F(MacroFileTest, SaveBeforeAnyLoadWritesNothing) {
  WriteFileBytes(dir_.File("KR.MAC"), "user's bindings");
  MacroSave();
  EXPECT_EQ(ReadFileBytes(dir_.File("KR.MAC")), "user's bindings");
}

TEST_F(MacroFileTest, EditsSurviveSaveAndLoadAndLookupsFindRecords) {
  MacroNewFile(0);
  MacroSetText(MacroFindByCode(0x3B00), "ATDT555^M{CAPTURE}");
  MacroSave();
  std::memset(gMacros.records, 0, sizeof gMacros.records);
  gMacros.count = 0;
  MacroLoadWith(ChooseTelix);
  EXPECT_EQ(chooserCalls, 0);
  ASSERT_NE(MacroFindByCode(0x3B00), nullptr);
  EXPECT_STREQ(MacroFindByCode(0x3B00)->Text, "ATDT555^M{CAPTURE}");
  EXPECT_EQ(MacroFindByName("alt+d"), MacroFindByCode(0x2000));
  EXPECT_EQ(MacroFindByName("Alt+Q"), nullptr);
  EXPECT_EQ(MacroFindByCode(0x1000), nullptr);
  EXPECT_EQ(MacroKeyName(0x2C00), "Alt+Z");
  EXPECT_EQ(MacroKeyName(0x1000), "");

  // Text longer than a record holds is cut at 80 characters.
  MacroSetText(MacroFindByCode(0x3B00), std::string(100, 'x').c_str());
  EXPECT_EQ(std::strlen(MacroFindByCode(0x3B00)->Text), 80u);
}

TEST_F(MacroFileTest, HelpFileListsFirstCommandAndAnswersKeyForCommand) {
  MacroNewFile(0);
  MacroSetText(MacroFindByName("F1"), "{CAPTURE}then{LOG}");
  MacroSetText(MacroFindByName("Alt+V"), "no command {here");
  MacroWriteHelpFile();
  std::string help = ReadFileBytes(dir_.File("KR.MHF"));
  EXPECT_NE(help.find("CAPTURE=F1\n"), std::string::npos);
  EXPECT_EQ(help.find("LOG="), std::string::npos);
  EXPECT_EQ(help.find("=Alt+V"), std::string::npos);
  EXPECT_EQ(MacroKeyForCommand("CAPTURE"), "F1");
  EXPECT_EQ(MacroKeyForCommand("DIALER"), "Alt+D");
  EXPECT_EQ(MacroKeyForCommand("LOG"), "<Undefined!>");

  // The left side is compared upper-cased; a missing file defines nothing.
  WriteFileBytes(dir_.File("KR.MHF"), "broken line\nrun script=Alt+R\n");
  EXPECT_EQ(MacroKeyForCommand("RUN SCRIPT"), "Alt+R");
  std::remove(dir_.File("KR.MHF").c_str());
  EXPECT_EQ(MacroKeyForCommand("RUN SCRIPT"), "<Undefined!>");
}

TEST_F(MacroFileTest, KeySetSwitchReplacesHandWrittenMacrosOfEveryKey) {
  MacroNewFile(0);
  MacroSetText(MacroFindByName("F1"), "hello");
  MacroSetText(MacroFindByName("Alt+V"), "{LOG}");
  MacroApplyKeySet(2);  // Qmodem
  EXPECT_EQ(Text("F1"), "{HELPSCREEN}");
  EXPECT_EQ(Text("Alt+V"), "{VIEW FILE}");
  EXPECT_EQ(Text("Alt+Z"), "{BSISDEL}");
  MacroApplyKeySet(3);
  EXPECT_EQ(Text("F1"), "");
  EXPECT_EQ(Text("Alt+V"), "");
}

TEST_F(MacroFileTest, RecordsPastTheHundredFiftiethAreKeptUnchanged) {
  std::string file;
  for (int i = 0; i < 152; ++i) {
    char record[103] = {};
    std::snprintf(record, 20, "K%d", i);
    std::snprintf(record + 20, 81, "text %d", i);
    record[101] = static_cast<char>(i);
    record[102] = 0x01;
    file.append(record, sizeof record);
  }
  WriteFileBytes(dir_.File("KR.MAC"), file);
  MacroLoadWith(ChooseTelix);
  ASSERT_EQ(gMacros.count, 150);
  EXPECT_STREQ(gMacros.records[149].KeyName, "K149");
  EXPECT_EQ(MacroFindByName("K150"), nullptr);
  MacroSetText(&gMacros.records[0], "changed");
  MacroSave();
  std::string saved = ReadFileBytes(dir_.File("KR.MAC"));
  ASSERT_EQ(saved.size(), file.size());
  EXPECT_STREQ(saved.c_str() + 20, "changed");
  EXPECT_EQ(saved.substr(103), file.substr(103));
}

TEST_F(MacroFileTest, MissingKeyListOrUncreatableFileEndsWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::snprintf(gConfig.Options.MacroFile, sizeof gConfig.Options.MacroFile, "no/such/dir/kr.mac");
  EXPECT_EXIT(MacroNewFile(0), ::testing::ExitedWithCode(1),
              "Sorry: Could not open no/such/dir/KR.MAC macro file for writing.");
  std::remove(dir_.File("KEYLIST").c_str());
  if (!KeyListPath().empty()) GTEST_SKIP() << "another KEYLIST is installed: " << KeyListPath();
  EXPECT_EXIT(MacroNewFile(0), ::testing::ExitedWithCode(1), "Sorry: File KEYLIST could not be opened.");
}

}  // namespace
