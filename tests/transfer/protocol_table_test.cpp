// The protocol table as each start leaves it: the built-in entries present,
// the Zmodem entry's auto-receive string following the auto-download
// setting, and the user's own entries untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "platform/file_names.h"
#include "support/temp_dir.h"
#include "transfer/external_discovery.h"
#include "transfer/front_end.h"

namespace {

const std::string kTrigger = "\x18" "B00";

class ProtocolTable : public ::testing::Test {
 protected:
  // No protocol programs or descriptor files to be found: only the
  // built-in entries are added.
  void SetUp() override {
    saved_ = gConfig;
    std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", empty_.path().c_str(), 1);
    ProtocolProgramDirSet(empty_.path());
    savedOwnDir_ = OwnFilesDir();
    OwnFilesSetDir(empty_.path());
  }
  void TearDown() override {
    gConfig = saved_;
    setenv("PATH", savedPath_.c_str(), 1);
    ProtocolProgramDirSet("");
    OwnFilesSetDir(savedOwnDir_);
  }

  static ProtocolEntry& Entry(int i) { return gConfig.ExternalProtocols[i]; }
  static std::string Name(int i) { return CONFIG_TEXT(Entry(i).Name); }
  static std::string Trigger(int i) { return CONFIG_TEXT(Entry(i).AutoReceive); }
  static void SetEntry(int i, const char* name, char hotkey, const char* trigger, const char* command) {
    ProtocolEntry& e = Entry(i);
    std::memset(&e, 0, sizeof e);
    CONFIG_SET_TEXT(e.Name, name);
    e.Hotkey = hotkey;
    CONFIG_SET_TEXT(e.AutoReceive, trigger);
    CONFIG_SET_TEXT(e.ReceiveCommand1, command);
    CONFIG_SET_TEXT(e.SendCommand1, command);
  }
  // One program start with the given auto-download setting.
  static void Start(bool autoDownload) {
    gConfig.Options.AutoDownload = autoDownload ? 1 : 0;
    ProtocolTableBuildDefaults();
  }

 private:
  Config saved_;
  TempDir empty_;
  std::string savedPath_, savedOwnDir_;
};

// The setting at each start decides the string, whatever an earlier start
// left in the saved table.
TEST_F(ProtocolTable, AutoDownloadDecidesTheZmodemTriggerAtEachStart) {
  struct Row {
    bool first, second;
    std::string trigger;
  } rows[] = {{true, true, kTrigger}, {false, false, ""}, {false, true, kTrigger}, {true, false, ""}};
  for (const Row& r : rows) {
    std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
    Start(r.first);
    EXPECT_EQ(Trigger(0), r.first ? kTrigger : "") << "first start";
    Start(r.second);
    EXPECT_EQ(Name(0), "Zmodem-32 batch");
    EXPECT_EQ(Trigger(0), r.trigger) << "auto-download " << r.first << " then " << r.second;
    EXPECT_EQ(ProtocolCount(), 6);
  }
}

// A table saved by an older start: the built-ins it lacks are added in the
// free entries after the user's; the user's entries, including a Zmodem
// entry of their own with its own string, stay as they are.
TEST_F(ProtocolTable, MissingBuiltInsAreAddedAndUserEntriesKept) {
  SetEntry(0, "Zmodem-32 batch", 'Z', "", "@ZMODEM");
  SetEntry(1, "Xmodem", 'X', "", "@XMODEM CSUM");
  SetEntry(2, "Host Zmodem", 'H', "**\x18" "B01", "@ZMODEM");
  SetEntry(3, "My Kermit", 'K', "KERMIT", "kermit -l %3 -r");
  ProtocolEntry user[2] = {Entry(2), Entry(3)};
  for (bool autoDownload : {true, false, true}) {
    Start(autoDownload);
    EXPECT_EQ(Trigger(0), autoDownload ? kTrigger : "");
    EXPECT_EQ(std::memcmp(&Entry(2), &user[0], sizeof user[0]), 0) << "the user's Zmodem entry changed";
    EXPECT_EQ(std::memcmp(&Entry(3), &user[1], sizeof user[1]), 0) << "the user's entry changed";
    const char* names[] = {"Zmodem-32 batch", "Xmodem",       "Host Zmodem", "My Kermit",
                           "Xmodem CRC",      "Xmodem-1k",    "Ymodem batch", "Ascii"};
    ASSERT_EQ(ProtocolCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Name(i), names[i]) << "entry " << i;
    EXPECT_EQ(std::string(Entry(7).ReceiveCommand1), "@ASCII %2");
    int prompt = Entry(7).PromptFilename;  // a packed field: read by value
    EXPECT_EQ(prompt, 1);
  }
}

// Twenty entries of the user's own: no built-in is forced in over one.
TEST_F(ProtocolTable, AFullTableOfUserEntriesIsLeftAlone) {
  for (int i = 0; i < kProtocolCount; ++i) {
    std::string name = "Program " + std::to_string(i);
    SetEntry(i, name.c_str(), 'a', "", "prog -r %2");
  }
  Config before = gConfig;
  Start(true);
  EXPECT_EQ(std::memcmp(gConfig.ExternalProtocols, before.ExternalProtocols, sizeof before.ExternalProtocols), 0);
}

}  // namespace
