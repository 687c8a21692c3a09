// GetKR and SetKR settings: values read back as written (or as the keyword
// transforms them), the "Dialer..." keywords on the selected entry, unknown
// keywords, and the side effects on the translate table, scroll-back,
// capture and log files, the terminal window, the phone book and the line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_state.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "core/programs.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "rexx/script_settings.h"
#include "rexx/script_state.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

// Fixture that runs each setting against a fresh program state inside a temporary directory: a
// 24-row virtual screen under a 25-row console, emulation 0, identity translate tables, an empty
// scroll-back, reset script state and a newly created phone book file named KRFON; the process
// configuration and working directory are saved first and put back in TearDown.
class ScriptSettingsTest : public ::testing::Test {
 protected:
  // The configuration is copied before ConfigSetCreationDefaults changes it, and the directory
  // change comes before BookCreateNew so the book file, and every file the settings write later,
  // lands in the temporary directory.
  void SetUp() override {
    savedConfig_ = gConfig;
    savedWorkDir_ = WorkDir;
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    ConfigSetCreationDefaults(0, 25);
    ConSetLines25();
    ConSetScreenRows(25);
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    XlateSetIdentity();
    ScrollbackReset();
    ScriptStateReset();
    gPhoneBook = PhoneBook{};
    ASSERT_EQ(BookCreateNew("KRFON"), 0);
    KeyboardFlush();
  }
  // Capture is switched off through the setting itself so its file is closed while the fixture's
  // directory is still current; the log is closed the same way only when a test left it open.
  void TearDown() override {
    Set("CAPTURE", "0");
    if (gCaptureState.logOpen) Set("LOG", "0");
    KeyboardFlush();
    gPhoneBook = PhoneBook{};
    XlateSetIdentity();
    ScrollbackReset();
    ScriptStateReset();
    cd_.reset();
    WorkDir = savedWorkDir_;
    gConfig = savedConfig_;
  }
  // A waiting key ends the pause of any status pop-up the setting shows.
  static void Set(const char* keyword, const std::string& value, const std::string* file = nullptr) {
    // The key is flushed again afterwards, so a setting that shows no pop-up leaves no key behind
    // for a later read.
    KeyboardPush(0x3920);
    ScriptSetSetting(keyword, value, file);
    KeyboardFlush();
  }

  // Copied whole in SetUp and assigned back in TearDown, so settings changed by one test do not
  // carry into the next.
  Config savedConfig_;
  std::string savedWorkDir_;
  TempDir dir_;
  // Declared after dir_, so it is destroyed first and the old directory is current again before
  // the temporary one is removed.
  std::unique_ptr<ScopedChdir> cd_;
};

// One step of a table-driven test: set the keyword to value, then expect GetKR to return expected.
struct RoundTrip {
  const char* keyword;
  std::string value;
  std::string expected;  // what GetKR returns afterwards
};

// The cases run in order and later ones rely on earlier ones: "abc" for TIMEOUT reads back as 0,
// the second FGCOLOR must keep the background set just before it, and the out-of-range
// DIALERNUMBER values must leave the 5 written earlier.
TEST_F(ScriptSettingsTest, SettingsReadBackAsWrittenOrAsTheKeywordTransformsThem) {
  const std::vector<RoundTrip> cases = {
      {"timeout", "15", "15"},
      {"TIMEOUT", "abc", "0"},
      {"ECHOBACK", "on", "1"},
      {"EchoBack", "x", "0"},
      {"LOCALONLY", "TRUE", "1"},
      {"LOCALONLY", "0", "0"},
      {"PACING", "25", "25"},
      {"FGCOLOR", "12", "12"},
      {"BGCOLOR", "3", "3"},
      {"FGCOLOR", "2", "2"},  // the background stays
      {"BGCOLOR", "3", "3"},
      {"CURSORX", "10", "10"},
      {"CURSORY", "5", "5"},
      {"CURSORX", "10", "10"},  // moving the row kept the column
      {"EMULATION", "3", "3"},
      {"EMULATION", "1", "1"},
      {"ECHO", "1", "1"},
      {"LINEFEEDS", "1", "1"},
      {"LINEFEEDS", "0", "0"},
      {"XONXOFF", "On", "1"},
      {"XONXOFF", "yes", "0"},
      {"RTSCTS", "1", "1"},
      {"RTSCTS", "off", "0"},
      {"LOCKEDPORT", "true", "1"},
      {"DOORWAY", "1", "1"},
      {"IGNORECARRIER", "ON", "1"},
      {"CONNECTPOPUP", "x", "0"},
      {"MUSIC", "1", "1"},
      {"MUSIC", "2", "0"},
      {"DIALERONSTARTUP", "on", "1"},
      {"CONNECTTIMEOUT", "30", "30"},
      {"REDIALWAIT", " 9", "9"},
      {"CAPTUREFILE", "session.cap", "session.cap"},
      {"LOGFILE", "usage.log", "usage.log"},
      {"EDITOR", "vi", "vi"},
      {"EDITOR", std::string(70, 'e'), std::string(60, 'e')},
      {"ULDIR", "/srv/up", "/srv/up"},
      {"DLDIR", "/srv/down", "/srv/down"},
      {"DUMPFILE", "screen.txt", "screen.txt"},
      {"DIALERNUMBER", "5", "5"},
      {"DIALERNUMBER", "0", "5"},  // outside the book: ignored
      {"DIALERNUMBER", "201", "5"},
      {"DIALERNUMBER", "200", "200"},
  };
  // SCOPED_TRACE names the keyword and value in any failure inside this iteration.
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " = " + c.value);
    Set(c.keyword, c.value);
    EXPECT_EQ(ScriptGetSetting(c.keyword), c.expected);
  }
  // The settings reached the places the program reads them from.
  EXPECT_EQ(gScript.timeout, 0);
  EXPECT_EQ(gScript.pacing, 25);
  // FGCOLOR 2 after BGCOLOR 3 gives 0x32, the background in the high nibble and the foreground in
  // the low one.
  EXPECT_EQ(VsGetAttribute() & 0x7F, 0x32);
  EXPECT_EQ(VsWhereY(), 5);
  EXPECT_EQ(static_cast<int>(gConfig.Options.Emulation), 1);
  // DIALERNUMBER is one-based and the selected index zero-based: 200 becomes 199.
  EXPECT_EQ(gPhoneBook.selected, 199);
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.DownloadDir), "/srv/down");
}

// Selecting entry 3 makes index 2 the target; its changed flag and a full copy of entry 0 are kept
// so the end of the test can show that only the selected entry moved and that its flag did not.
TEST_F(ScriptSettingsTest, DialerKeywordsWorkOnTheSelectedEntryWithoutMarkingItChanged) {
  Set("DIALERNUMBER", "3");
  PhoneEntry& entry = gPhoneBook.entries[2];
  const uint8_t changed = entry.changed;
  const PhoneEntry first = gPhoneBook.entries[0];
  const std::vector<RoundTrip> cases = {
      {"DIALERNAME", "Harbour BBS", "Harbour BBS"},
      {"DIALERNAME", std::string(35, 'n'), std::string(30, 'n')},
      {"DIALERPHONENUMBER", std::string(45, '5'), std::string(40, '5')},
      {"DialerInfoFile", std::string(65, 'i'), std::string(60, 'i')},
      {"DialerSpeed", "57600", "57600"},
      {"DialerParity", "e", "Even"},
      {"DialerParity", "x", "Even"},  // other letters leave it
      {"DialerParity", "odd", "Odd"},
      {"DialerParity", "N", "None"},
      {"DialerScriptFile", std::string(33, 's'), std::string(30, 's')},
      {"DialerBits", "7", "7"},
      {"DialerBits", "264", "8"},  // the low byte
      {"DialerStop", "2", "2"},
      {"DialerDuplex", "half", "Half"},
      {"DialerDuplex", "x", "Half"},
      {"DialerDuplex", "F", "Full"},
      {"DialerPassword", "sesame", "sesame"},
      {"DialerProtocol", "zmodem", "Z"},
      {"DialerEmulation", "vt102", "V"},
      {"DialerLastCall", "12/24/26 10:00", "12/24/26"},
      {"DialerTotalCalls", "42", "42"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " = " + c.value);
    Set(c.keyword, c.value);
    EXPECT_EQ(ScriptGetSetting(c.keyword), c.expected);
  }
  // The stored fields after the last write of each keyword: "N" left parity 0, "F" left duplex 0,
  // and 264, which is 256 + 8, left 8 bits.
  EXPECT_EQ(ENTRY_TEXT(entry.password), "sesame");
  EXPECT_EQ(static_cast<int>(entry.speed), 57600);
  EXPECT_EQ(entry.data_bits, 8);
  EXPECT_EQ(entry.parity, 0);
  EXPECT_EQ(entry.duplex, 0);
  EXPECT_EQ(entry.protocol, 'Z');
  EXPECT_EQ(static_cast<int>(entry.total_calls), 42);
  EXPECT_EQ(entry.changed, changed);
  // A byte comparison of the whole entry shows that writes to the selected slot never reach slot
  // 0.
  EXPECT_EQ(std::memcmp(&first, &gPhoneBook.entries[0], sizeof first), 0);

  // The slot the dialer connected is the one the keywords then read.
  gPhoneBook.selected = 0;
  // After the selection moves to index 0, the keywords read that slot, numbered 1.
  EXPECT_EQ(ScriptGetSetting("DIALERNUMBER"), "1");
  EXPECT_EQ(ScriptGetSetting("DIALERNAME"), ENTRY_TEXT(first.name));
}

// Entry numbers are one-based: slot 0 holds the support system, so the first free entry is 2; once
// every slot but the last has a number the answer is 200, and blanking index 150 makes it 151. The
// keyword's case does not matter.
TEST_F(ScriptSettingsTest, FreeEntryIsTheFirstBlankSlotOrTwoHundredWhenTheFirst199AreUsed) {
  EXPECT_EQ(ScriptGetSetting("DialerFreeEntry"), "2");  // the support system is in slot 1
  for (int slot = 0; slot < kPhoneSlots - 1; ++slot) ENTRY_SET_TEXT(gPhoneBook.entries[slot].number, "1");
  EXPECT_EQ(ScriptGetSetting("DIALERFREEENTRY"), "200");
  BookBlankSlot(150);
  EXPECT_EQ(ScriptGetSetting("dialerfreeentry"), "151");
}

// ONLINE, DialerFreeEntry and CURRENTDISK can only be read; writing them, or an unknown keyword,
// leaves the configuration and slot 0 byte for byte as before.
TEST_F(ScriptSettingsTest, UnknownAndReadOnlyKeywordsChangeNothing) {
  const Config before = gConfig;
  const PhoneEntry entry = gPhoneBook.entries[0];
  EXPECT_EQ(ScriptGetSetting("NOSUCH"), "");
  EXPECT_EQ(ScriptGetSetting(""), "");
  Set("NOSUCH", "1");
  Set("ONLINE", "1");
  Set("DialerFreeEntry", "7");
  Set("CURRENTDISK", "/");
  EXPECT_EQ(std::memcmp(&before, &gConfig, sizeof gConfig), 0);
  EXPECT_EQ(std::memcmp(&entry, &gPhoneBook.entries[0], sizeof entry), 0);
  EXPECT_EQ(ScriptGetSetting("DialerFreeEntry"), "2");
}

// The table file holds two tables of 256 entries of two bytes each, least significant byte first;
// the output table starts at byte 512, so entry 8 is at 512 + 16. A file shorter than 1024 bytes
// gives -1.
TEST_F(ScriptSettingsTest, BackspaceIsDelRewritesOutputEntryEightInTheTableFile) {
  auto fileEntry8 = [&] {
    std::string bytes = ReadFileBytes(dir_.File("KR.XLT"));
    return bytes.size() < 1024 ? -1 : static_cast<uint8_t>(bytes[512 + 16]) | static_cast<uint8_t>(bytes[512 + 17]) << 8;
  };
  Set("BSISDEL", "1");
  EXPECT_EQ(ScriptGetSetting("BSISDEL"), "1");
  EXPECT_EQ(OutXlate[8], 127);
  EXPECT_EQ(fileEntry8(), 127);
  Set("bsisdel", "0");
  EXPECT_EQ(ScriptGetSetting("BSISDEL"), "0");
  EXPECT_EQ(OutXlate[8], 8);
  EXPECT_EQ(fileEntry8(), 8);
}

// Switching scroll-back on when it is already on keeps the buffer; switching it off and on again
// leaves an empty buffer in use.
TEST_F(ScriptSettingsTest, ScrollBackSwitchesTheBufferOnlyWhenTheSettingChanges) {
  gConfig.Options.ScrollBack = 1;
  ScrollbackStart();
  ScrollbackAdd("kept line");
  Set("SCROLLBACK", "on");  // already on: the buffer keeps its lines
  EXPECT_EQ(gScrollback.lines, 1);
  Set("SCROLLBACK", "0");
  EXPECT_EQ(ScriptGetSetting("SCROLLBACK"), "0");
  EXPECT_FALSE(gScrollback.inUse);
  Set("SCROLLBACK", "1");
  EXPECT_EQ(ScriptGetSetting("SCROLLBACK"), "1");
  EXPECT_TRUE(gScrollback.inUse);
  EXPECT_EQ(gScrollback.lines, 0);
}

// A third argument names the capture or log file and becomes the stored file name; the captured
// text is in the file once capture is switched off.
TEST_F(ScriptSettingsTest, CaptureAndLogOpenTheNamedOrConfiguredFile) {
  const std::string named = "named.cap";
  Set("CAPTURE", "1", &named);
  EXPECT_EQ(ScriptGetSetting("CAPTURE"), "1");
  EXPECT_EQ(ScriptGetSetting("CAPTUREFILE"), "named.cap");
  CaptureText("captured text");
  Set("CAPTURE", "0");
  EXPECT_EQ(ScriptGetSetting("CAPTURE"), "0");
  EXPECT_EQ(ReadFileBytes(dir_.File("named.cap")), "captured text");

  // Without a third argument the configured name, or CAPTURE.FIL when empty.
  Set("CAPTUREFILE", "");
  // With the configured name empty, capture opens CAPTURE.FIL in the current directory.
  Set("CAPTURE", "ON");
  EXPECT_EQ(ScriptGetSetting("CAPTURE"), "1");
  EXPECT_EQ(access(dir_.File("CAPTURE.FIL").c_str(), F_OK), 0);
  Set("CAPTURE", "off");

  const std::string log = "script.log";
  Set("LOG", "1", &log);
  EXPECT_EQ(ScriptGetSetting("LOG"), "1");
  EXPECT_EQ(ScriptGetSetting("LOGFILE"), "script.log");
  EXPECT_TRUE(gCaptureState.logOpen);
  Set("LOG", "0");
  EXPECT_EQ(ScriptGetSetting("LOG"), "0");
  EXPECT_FALSE(gCaptureState.logOpen);
  EXPECT_NE(ReadFileBytes(dir_.File("script.log")).find("| Logging started\n"), std::string::npos);
}

// With the status line on, the terminal window is one row shorter than the 25-row console.
TEST_F(ScriptSettingsTest, StatusLineTakesItsRowFromTheTerminalWindow) {
  Set("STATUSLINE", "0");
  EXPECT_EQ(ScriptGetSetting("STATUSLINE"), "0");
  EXPECT_EQ(gVirtualScreen.rows, 25);
  Set("STATUSLINE", "on");
  EXPECT_EQ(ScriptGetSetting("STATUSLINE"), "1");
  EXPECT_EQ(gVirtualScreen.rows, 24);
}

// A directory that does not exist leaves CURRENTDIR as it was; CURRENTDISK reads "/".
TEST_F(ScriptSettingsTest, CurrentDirectoryChangesWithTheShellsDirectory) {
  ASSERT_EQ(mkdir(dir_.File("sub").c_str(), 0700), 0);
  Set("CURRENTDIR", dir_.File("sub"));
  EXPECT_EQ(ScriptGetSetting("CURRENTDIR"), dir_.File("sub"));
  EXPECT_EQ(WorkDir, dir_.File("sub"));
  Set("CURRENTDIR", dir_.File("missing"));
  EXPECT_EQ(ScriptGetSetting("CURRENTDIR"), dir_.File("sub"));
  EXPECT_EQ(ScriptGetSetting("CURRENTDISK"), "/");
}

// A name whose file is missing is refused and the configured name stays. The names are given in
// lower case while the files on disk are upper case, and both are found.
TEST_F(ScriptSettingsTest, FileKeywordsTakeOnlyFilesThatExist) {
  // Another book with its own entry in slot 2.
  PhoneBook other;
  BookClearStore(other);
  ENTRY_SET_TEXT(other.entries[1].name, "Elsewhere");
  std::vector<uint8_t> image = BookNativeImage(other);
  WriteFileBytes(dir_.File("OTHER"), std::string(image.begin(), image.end()));

  Set("PHONEFILE", "missing");
  Set("MACROFILE", "missing.mac");
  Set("XLATEFILE", "missing.xlt");
  EXPECT_EQ(ScriptGetSetting("PHONEFILE"), "KRFON");
  EXPECT_EQ(ScriptGetSetting("MACROFILE"), "KR.MAC");
  EXPECT_EQ(ScriptGetSetting("XLATEFILE"), "KR.XLT");

  ENTRY_SET_TEXT(gPhoneBook.entries[1].name, "Saved on release");
  gPhoneBook.entries[1].changed = 1;
  // Switching books first writes the current book, so the changed entry reaches KRFON; then the
  // entries come from OTHER.
  Set("PHONEFILE", "other");
  EXPECT_EQ(ScriptGetSetting("PHONEFILE"), "other");
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[1].name), "Elsewhere");
  EXPECT_NE(ReadFileBytes(dir_.File("KRFON")).find("Saved on release"), std::string::npos);

  // Both translate tables come from the new file.
  std::string tables(1024, '\0');
  // Both tables start as identity, with input at offset 0 and output at offset 512, and one entry
  // in each is changed so the test can show that each table was loaded.
  for (int i = 0; i < 256; ++i) tables[2 * i] = tables[512 + 2 * i] = static_cast<char>(i);
  tables[2 * 'a'] = 'A';
  tables[512 + 2 * 'b'] = 'B';
  WriteFileBytes(dir_.File("UPPER.XLT"), tables);
  Set("XLATEFILE", "upper.xlt");
  EXPECT_EQ(ScriptGetSetting("XLATEFILE"), "upper.xlt");
  EXPECT_EQ(InXlate['a'], 'A');
  EXPECT_EQ(OutXlate['b'], 'B');
}

// Setting PORT with the pipe name pointing at the first socket opens the line; PIPENAME reopens it
// on the second socket, while SPEED changes the stored speed and leaves the same connection in
// place.
TEST_F(ScriptSettingsTest, LineKeywordsOpenTheLineAgain) {
  SocketPeer first(dir_.File("first.sock"));
  SocketPeer second(dir_.File("second.sock"));
  CONFIG_SET_TEXT(gConfig.Line.PipeName, first.path());
  Set("PORT", "9");
  EXPECT_EQ(ScriptGetSetting("PORT"), "9");
  ASSERT_TRUE(first.Accept());
  EXPECT_EQ(ScriptGetSetting("ONLINE"), "1");
  Set("PIPENAME", second.path());
  EXPECT_EQ(ScriptGetSetting("PIPENAME"), second.path());
  ASSERT_TRUE(second.Accept());
  EXPECT_EQ(std::string(PortDeviceName()), second.path());
  Set("SPEED", "19200");
  EXPECT_EQ(ScriptGetSetting("SPEED"), "19200");
  EXPECT_EQ(static_cast<int>(gConfig.Line.Speed), 19200);
  EXPECT_EQ(ScriptGetSetting("ONLINE"), "1");  // the same socket stays connected
  PortClose();
  EXPECT_EQ(ScriptGetSetting("ONLINE"), "0");
}

}  // namespace
