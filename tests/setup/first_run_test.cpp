// The first-run dialogue and "Install new modem..." driven with queued keys in
// a directory holding a KR.MDM written by the test.
#include "setup/first_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "setup/modem_database.h"
#include "support/temp_dir.h"
#include "../screen/widget_fixture.h"

namespace {

constexpr const char* kStandardHangup = "^~^~+++^~^~^~ATH0^M";

ModemEntry PlainModem() {
  ModemEntry e = ModemEntryDefaults();
  e.name = "Plain 2400 modem";
  e.hangup = "+++ATH^M";
  return e;
}

// Speed 38400 with its port not locked in the entry, XON/XOFF instead of
// RTS/CTS, its own strings, notes and a programming string.
ModemEntry FastModem() {
  ModemEntry e;
  e.name = "Fast modem";
  e.speed = 38400;
  e.xonXoff = 1;
  e.rtsCts = 0;
  e.lockedPort = 0;
  e.init = "AT&F^M";
  e.dialPrefix = "ATDP";
  e.dialSuffix = "W^M";
  e.hangup = "~+++~ATH^M";
  e.connect = "CONNECTED";
  e.noConnect1 = "LINE BUSY";
  e.noConnect2 = "NO TONE";
  e.noConnect3 = "NO ANSWER";
  e.noConnect4 = "LOST";
  e.error = "ERR";
  e.program = "AT&K3&W^M";
  e.notes = "Set switch 4 down.\r\nUse a shielded cable.";
  return e;
}

// A display row: the text padded to 79 columns and the last cell.
std::string Line80(std::string text, char last = ' ') {
  text.resize(79, ' ');
  return text + last;
}

std::string Encode(const ModemEntry& e) {
  std::string bytes, bad;
  EXPECT_TRUE(ModemEntryEncode(e, &bytes, &bad)) << bad;
  return bytes;
}

class FirstRunTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    ModemProgramSet("");
  }
  void WriteDatabase(const std::string& bytes) { WriteFileBytes(dir_.File("KR.MDM"), bytes); }
  // The file the dialogue wrote, read back into a zeroed record.
  void LoadWritten() {
    ASSERT_EQ(ReadFileBytes(dir_.File("KR.CFG")).size(), kConfigFileSize);
    std::memset(&gConfig, 0, sizeof gConfig);
    ASSERT_EQ(ConfigLoad(), 0);
  }
  static std::string Text(const char* field, size_t size) { return ConfigText(field, size); }

  TempDir dir_;
  ScopedChdir cwd_{dir_.path()};
};
#define TEXT(field) Text(field, sizeof(field))

TEST_F(FirstRunTest, ChosenEntryDeviceSpeedAndSchemeEndUpInTheWrittenRecord) {
  WriteDatabase(Encode(PlainModem()) + Encode(FastModem()));
  StartRecording();
  Push({keys::Right, keys::Right, keys::Enter});  // COM2 preselected: COM4
  Push({keys::Down, keys::Down, keys::Enter});    // the second entry
  Type("x");                                      // leaves the notes
  Push({keys::Enter});                            // the entry's 38,400
  Push({keys::Right, keys::Right, keys::Enter});  // Big Blue
  Push({keys::Enter});                            // Load Kestrune
  FirstRunSetup({"myeditor", 25});

  // The texts, the bars from column 4 and the help lines on row 25.
  std::vector<std::string> device = FirstSeen("ENTER=select communications port #2");
  ASSERT_FALSE(device.empty());
  EXPECT_EQ(device[2], Line80(" Welcome to 2.2/THREAD"));
  EXPECT_EQ(device[6].substr(0, 14), "   COM1  COM2 ");
  EXPECT_EQ(device[24], Line80("ARROWS=move \xB1 ENTER=select communications port #2", '\xB1'));
  EXPECT_FALSE(FirstSeen("ENTER=select communications port #4").empty());
  std::vector<std::string> notes = FirstSeen("Press any key...");
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0].substr(0, 38), "IMPORTANT INFORMATION FOR YOUR MODEM: ");
  EXPECT_EQ(notes[1].substr(0, 18), "Set switch 4 down.");
  EXPECT_EQ(notes[2].substr(0, 21), "Use a shielded cable.");
  EXPECT_EQ(notes[3].substr(0, 16), "Press any key...");
  std::vector<std::string> speed = FirstSeen("ENTER=Set modem speed to 38,400 bps");
  ASSERT_FALSE(speed.empty());
  EXPECT_EQ(speed[10].substr(0, 23), "   Modem : Fast modem  ");
  std::vector<std::string> load = FirstSeen("ENTER=Load Kestrune, keeping the default configuration");
  ASSERT_FALSE(load.empty());
  EXPECT_EQ(load[18].substr(0, 37), "   Load Kestrune  Edit Configuration ");
  EXPECT_EQ(load[24], Line80("ARROWS=move \xB1 ENTER=Load Kestrune, keeping the default configuration", '\xB1'));
  // The start-up goes on from a clean screen.
  EXPECT_EQ(Row(19), "");

  LoadWritten();
  const Config& c = gConfig;
  EXPECT_EQ(+c.Line.Port, 4);
  EXPECT_EQ(+c.Line.Speed, 38400);
  EXPECT_EQ(+c.Line.LockedPort, 1);  // an entry speed of 19200 or more locks the port
  EXPECT_EQ(+c.Options.XonXoff, 1);
  EXPECT_EQ(+c.Line.RtsCts, 0);
  EXPECT_EQ(TEXT(c.Modem.ModemInit), "AT&F^M");
  EXPECT_EQ(TEXT(c.Modem.DialPrefix), "ATDP");
  EXPECT_EQ(TEXT(c.Modem.DialSuffix), "W^M");
  EXPECT_EQ(TEXT(c.Modem.HangupCommand), kStandardHangup);
  EXPECT_EQ(TEXT(c.Modem.ConnectMessage), "CONNECTED");
  EXPECT_EQ(TEXT(c.Modem.NoConnect1), "LINE BUSY");
  EXPECT_EQ(TEXT(c.Modem.NoConnect4), "LOST");
  EXPECT_EQ(TEXT(c.Modem.ModemError), "ERR");
  EXPECT_EQ(TEXT(c.Options.Editor), "myeditor");
  EXPECT_EQ(+c.Colors.MenuFg, 1);  // Big Blue
  EXPECT_EQ(+c.Colors.MenuHighlightBg, 1);
  EXPECT_EQ(+c.Colors.StatusLineFg, 14);
  EXPECT_EQ(ReadFileBytes(dir_.File("KR.XLT")).size(), 1024u);

  EXPECT_EQ(ModemProgramTake(), "AT&K3&W^M");
  EXPECT_EQ(ModemProgramTake(), "");
}

TEST_F(FirstRunTest, EmptyDatabaseOffersOtherModemWithTheDefaultSettings) {
  WriteDatabase("");
  ModemProgramSet("left over");
  StartRecording();
  Push({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  FirstRunSetup({"", 25});

  EXPECT_TRUE(FirstSeen("IMPORTANT INFORMATION").empty());
  std::vector<std::string> list = FirstSeen("Press ENTER to select a modem");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[10].substr(0, 24), " Other modem not listed ");
  EXPECT_EQ(list[24], Line80("\xB1 ESC=exit \xB1 ARROWS=move \xB1 Press ENTER to select a modem", '\xB1'));

  LoadWritten();
  const Config& c = gConfig;
  EXPECT_EQ(+c.Line.Port, 2);
  EXPECT_EQ(+c.Line.Speed, 2400);
  EXPECT_EQ(+c.Line.LockedPort, 0);
  EXPECT_EQ(+c.Line.RtsCts, 1);
  EXPECT_EQ(+c.Options.XonXoff, 0);
  EXPECT_EQ(TEXT(c.Modem.ModemInit), "ATZ^M");
  EXPECT_EQ(TEXT(c.Modem.DialPrefix), "ATDT");
  EXPECT_EQ(TEXT(c.Modem.DialSuffix), "^M");
  EXPECT_EQ(TEXT(c.Modem.HangupCommand), kStandardHangup);
  EXPECT_EQ(TEXT(c.Modem.ConnectMessage), "CONNECT");
  EXPECT_EQ(TEXT(c.Modem.NoConnect2), "NO DIAL TONE");
  EXPECT_EQ(TEXT(c.Modem.ModemError), "ERROR");
  EXPECT_EQ(+c.Colors.MenuFg, 15);  // Cool Cyan
  EXPECT_EQ(ModemProgramTake(), "");
}

TEST_F(FirstRunTest, InstallModemCopiesTheEntryWithItsOwnHangupString) {
  WriteDatabase(Encode(PlainModem()) + Encode(FastModem()));
  StartRecording();
  Push({keys::Down, keys::Down, keys::Enter});
  Type("x");
  InstallModem();

  std::vector<std::string> list = FirstSeen("Press ENTER to install a modem");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[7].substr(11, 24), " Other modem not listed ");
  EXPECT_EQ(list[9].substr(11, 12), " Fast modem ");
  EXPECT_FALSE(FirstSeen(" Installing modem...").empty());
  std::vector<std::string> notes = FirstSeen("Press any key...");
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[1].substr(0, 51), "IMPORTANT INSTALLATION INFORMATION FOR YOUR MODEM: ");
  EXPECT_EQ(notes[2].substr(0, 18), "Set switch 4 down.");
  EXPECT_EQ(TEXT(gConfig.Modem.HangupCommand), "~+++~ATH^M");
  EXPECT_EQ(TEXT(gConfig.Modem.DialPrefix), "ATDP");
  EXPECT_EQ(+gConfig.Line.Speed, 38400);
  EXPECT_EQ(+gConfig.Options.XonXoff, 1);
  EXPECT_EQ(ModemProgramTake(), "AT&K3&W^M");
  // The screen is back as it was.
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(25), "");
}

TEST_F(FirstRunTest, InstallModemLeavesTheRecordOnEscapeAndWithoutADatabase) {
  StartRecording();
  Push({keys::Esc});
  InstallModem();  // no KR.MDM: nothing happens, the key stays
  EXPECT_TRUE(gSeenScreens.empty());

  WriteDatabase(Encode(FastModem()));
  InstallModem();
  EXPECT_FALSE(FirstSeen(" No modem installed").empty());
  EXPECT_EQ(TEXT(gConfig.Modem.HangupCommand), kStandardHangup);
  EXPECT_EQ(TEXT(gConfig.Modem.DialPrefix), "ATDT");
}

// The two files the first run cannot do without: the modem database to
// read and the configuration to write.
TEST_F(FirstRunTest, MissingDatabaseOrUnwritableConfigurationEndsWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("KRTERM_DATA");
        Push({keys::Enter});
        FirstRunSetup({"", 25});
      },
      ::testing::ExitedWithCode(1), "Unable to find KR.MDM, exiting...");
  EXPECT_EXIT(
      {
        WriteDatabase(Encode(FastModem()));
        // A directory in the file's place, not empty: it cannot be replaced.
        if (mkdir(dir_.File("KR.CFG").c_str(), 0700) != 0 || mkdir(dir_.File("KR.CFG/x").c_str(), 0700) != 0) _exit(9);
        Push({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
        FirstRunSetup({"", 25});
      },
      ::testing::ExitedWithCode(1), "Sorry: error while opening config file");
}

}  // namespace
