// The key subsystem's screens driven by keys pushed in advance: the key-set
// choice, the key help screen (choose, rebind, switch sets), the macro editor
// and menu, the printout, and the translate table editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "keys/macro_file.h"
#include "keys/macro_screens.h"
#include "keys/translate_tables.h"
#include "screen/widget_fixture.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

// The three codes match the Alt+D, Alt+X and F1 lines written to KEYLIST in SetUp, so the screens
// name them as those keys.
constexpr uint16_t kF1 = 0x3B00, kAltD = 0x2000, kAltX = 0x2D00;

// Each test runs in its own temp directory with KR.MAC and KR.XLT as the file names and an empty
// macro table, so the screens read and write only there.
class MacroScreenTest : public WidgetTest {
 protected:
  void SetUp() override {
    // Taken before anything changes, so TearDown can put back every field the tests set, such as
    // MacroPacing and the file names.
    saved_ = gConfig;
    WidgetTest::SetUp();
    // The whole field is cleared first, so no bytes of an older, longer name stay after the new
    // name's terminator.
    std::memset(gConfig.Options.MacroFile, 0, sizeof gConfig.Options.MacroFile);
    std::memset(gConfig.Options.XlateFile, 0, sizeof gConfig.Options.XlateFile);
    std::strcpy(gConfig.Options.MacroFile, "KR.MAC");
    std::strcpy(gConfig.Options.XlateFile, "KR.XLT");
    // These seven keys are the records a new macro file gets; the printout test counts "7 macros
    // total", and codes not listed here, like 0x1234, have no record.
    WriteFileBytes(dir_.File("KEYLIST"),
                   "Alt+Q 1000\nAlt+R 1300\nAlt+D 2000\nAlt+X 2d00\nAlt+V 2f00\nF1 3b00\nPgUp 4900\n");
    // The relative names KR.MAC, KR.XLT, KEYLIST and list.txt all resolve in the temp directory
    // while this is held.
    in_ = std::make_unique<ScopedChdir>(dir_.path());
    // With no records loaded and no KR.MAC on disk, MacroLoad takes the new-file path and asks for
    // a key set.
    gMacros.count = 0;
  }
  void TearDown() override {
    WidgetTest::TearDown();
    in_.reset();
    gConfig = saved_;
    gMacros.count = 0;
    // The translate editor tests load tables from their file; this puts the live tables back for
    // later tests.
    XlateSetIdentity();
  }
  // "<no record>" tells a key with no record apart from a record whose macro is empty.
  static std::string Text(uint16_t code) {
    MacroRecord* r = MacroFindByCode(code);
    return r ? r->Text : "<no record>";
  }
  // Scans all 25 screen rows, so a test need not know where a screen draws its text.
  bool ScreenShows(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }

  Config saved_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> in_;
};

TEST_F(MacroScreenTest, NewMacroFileAsksForTheKeySetAndOnlyEnterLeaves) {
  // Esc does not leave the key-set choice; three Downs move to the Telix set, which the Enter hint
  // then names, and Enter takes it.
  Push({keys::Esc, keys::Down, keys::Down, keys::Down, keys::Enter});
  MacroLoad();
  EXPECT_TRUE(ScreenShows("Choose the key set you wish to emulate:"));
  EXPECT_TRUE(ScreenShows("ENTER=Use Telix key set"));
  EXPECT_EQ(Text(kAltD), "{DIALER}");
  EXPECT_EQ(Text(0x4900), "{SEND FILES}");
  // The Telix set binds DIALER to both Alt+Q and Alt+D, and leaves Alt+V empty.
  EXPECT_EQ(Text(0x1000), "{DIALER}");  // Telix's Alt+Q
  EXPECT_EQ(Text(0x2F00), "");
}

// KeyHelpScreen returns the highlighted command's name on Enter or keypad Enter; Esc or an unbound
// letter returns an empty string.
TEST_F(MacroScreenTest, KeyHelpScreenReturnsTheHighlightedCommand) {
  MacroNewFile(0);
  const struct {
    std::initializer_list<uint16_t> keys;
    const char* command;
  } cases[] = {
      {{keys::Enter}, "DIALER"},
      {{keys::Down, keys::Down, keys::Right, keys::Enter}, "CHANGE DRIVE"},
      {{keys::Up, keys::Enter}, "SEND FILES"},  // up from the top wraps to the column's end
      {{keys::Left, keys::Down, keys::PadEnter}, "DOS"},
      {{keys::Down, keys::Esc}, ""},
      {{keys::Down, 'x'}, ""},
  };
  // Each call starts again with the highlight on the first command, which is why Enter alone gives
  // DIALER.
  for (const auto& c : cases) {
    Push(c.keys);
    EXPECT_EQ(KeyHelpScreen(), c.command);
  }
  // The commands are listed with their keys while the screen is up.
  Push({keys::Esc});
  // Row 1 is checked after the call returns, so it sees what was restored, not the list itself.
  KeyHelpScreen();
  EXPECT_EQ(Row(1).find("DIALER"), std::string::npos) << "screen restored afterwards";
}

TEST_F(MacroScreenTest, KeyHelpScreenListsEachCommandWithItsKey) {
  MacroNewFile(0);
  std::string chosen = "<running>";
  // KeyHelpScreen blocks until a key comes, so it runs on another thread while this one reads the
  // screen; the Esc pushed afterwards lets it return before the join.
  std::thread screen([&] { chosen = KeyHelpScreen(); });
  bool drawn = WaitUntil([&] { return ScreenShows("<ESC> exit"); });
  // Each command name is padded to a fixed column before its key; a command bound to no key shows
  // "Undefined".
  bool dialer = ScreenShows(" DIALER            Alt+D");
  bool undefined = ScreenShows(" NOTHING           Undefined");
  Push({keys::Esc});
  screen.join();
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(dialer);
  EXPECT_TRUE(undefined);
  EXPECT_EQ(chosen, "");
}

TEST_F(MacroScreenTest, KeysetSwitchToTelixReplacesEveryRecord) {
  MacroNewFile(0);
  MacroSetText(MacroFindByCode(kF1), "hand written");
  MacroSetText(MacroFindByCode(0x2F00), "{LOG}");
  // 'k' opens the key-set switch and 't' picks Telix; the switch replaces every record, so F1's
  // hand-written text and Alt+V's {LOG} are both lost.
  Push({'k', 't', keys::Esc});
  EXPECT_EQ(KeyHelpScreen(), "");
  EXPECT_EQ(Text(0x1000), "{DIALER}");
  EXPECT_EQ(Text(0x1300), "{RECEIVE FILES}");
  EXPECT_EQ(Text(kF1), "");
  EXPECT_EQ(Text(0x2F00), "");
  EXPECT_EQ(MacroKeyForCommand("RECEIVE FILES"), "Alt+R");
  EXPECT_EQ(MacroKeyForCommand("LOG"), "<Undefined!>");

  // A letter that names no set changes nothing.
  Push({'K', 'Z', keys::Esc});
  KeyHelpScreen();
  EXPECT_EQ(Text(0x1000), "{DIALER}");
}

TEST_F(MacroScreenTest, RebindingMovesTheMacroOnlyToAKeyWithoutOne) {
  MacroNewFile(0);  // Kestrune: Alt+D dials, Alt+X exits, F1 is free
  // 'N' asks for a target key; Alt+X already holds {EXIT}, so DIALER stays on Alt+D.
  Push({'N', kAltX, keys::Esc});
  KeyHelpScreen();
  EXPECT_EQ(Text(kAltD), "{DIALER}");
  EXPECT_EQ(Text(kAltX), "{EXIT}");
  EXPECT_EQ(MacroKeyForCommand("DIALER"), "Alt+D");

  Push({'n', 0x1234, keys::Esc});  // a key without a record
  KeyHelpScreen();
  EXPECT_EQ(Text(kAltD), "{DIALER}");

  // F1 has a record with an empty macro, so DIALER moves there and Alt+D is left empty.
  Push({'N', kF1, keys::Esc});
  KeyHelpScreen();
  EXPECT_EQ(Text(kAltD), "");
  EXPECT_EQ(Text(kF1), "{DIALER}");
  EXPECT_EQ(MacroKeyForCommand("DIALER"), "F1");
}

TEST_F(MacroScreenTest, MacroEditorChangesTheMacroOfThePressedKeyAndSaves) {
  MacroNewFile(0);
  Push({kF1});
  Type("AT^M{CAPTURE}");
  // F1 picks the record to edit and the typed text replaces its macro; Enter stores it.
  Push({keys::Enter, 0x1C0D, keys::Esc});  // Enter with no record for it, then leave
  MacroEditor();
  EXPECT_EQ(Text(kF1), "AT^M{CAPTURE}");
  // Emptying the table makes MacroLoad read KR.MAC back, which proves the editor wrote the file.
  gMacros.count = 0;
  MacroLoad();
  EXPECT_EQ(Text(kF1), "AT^M{CAPTURE}");
  EXPECT_EQ(MacroKeyForCommand("CAPTURE"), "F1");
}

// A macro holds up to 80 characters; the editor's field is 76 cells wide
// and scrolls, so opening and saving a longer macro keeps all of it.
TEST_F(MacroScreenTest, MacroEditorKeepsMacrosWiderThanItsField) {
  // 13 + 58 + 9 characters make exactly 80, the longest macro a record holds.
  const std::string long80 = "ATDT5551234^M" + std::string(58, 'x') + "{CAPTURE}";
  ASSERT_EQ(long80.size(), 80u);
  const struct {
    std::string start;
    std::initializer_list<uint16_t> keys;
    std::string after;
  } cases[] = {
      {long80.substr(0, 77), {}, long80.substr(0, 77)},
      {long80, {}, long80},
      {long80.substr(0, 78), {keys::End, 'a', 'b', 'c'}, long80.substr(0, 78) + "ab"},
      {long80, {keys::Home, keys::Del}, long80.substr(1)},
  };
  // Each case starts from a new file and reloads from disk, so the result shows what was saved,
  // not what the field showed.
  for (const auto& c : cases) {
    MacroNewFile(0);
    MacroSetText(MacroFindByCode(kF1), c.start.c_str());
    Push({kF1});
    Push(c.keys);
    Push({keys::Enter, keys::Esc});
    MacroEditor();
    gMacros.count = 0;
    MacroLoad();
    EXPECT_EQ(Text(kF1), c.after) << c.start.size();
  }
}

TEST_F(MacroScreenTest, MacroMenuEditsThePacing) {
  MacroNewFile(0);
  gConfig.Options.MacroPacing = 5;
  // Down and Enter open the pacing field, and three Dels clear its old value before 40 is typed.
  Push({keys::Down, keys::Enter, keys::Del, keys::Del, keys::Del});
  Type("40");
  Push({keys::Enter, keys::Esc});
  MacroMenu();
  // The unary plus promotes the field to int for the comparison and its failure message.
  EXPECT_EQ(+gConfig.Options.MacroPacing, 40);
}

TEST_F(MacroScreenTest, PrintoutListsEveryMacroAndCountsTheDefinedOnes) {
  MacroNewFile(1);  // Procomm+
  // Three Backspaces clear the prompt's default "PRN" before the file name is typed.
  Push({keys::Backspace, keys::Backspace, keys::Backspace});
  Type("list.txt");
  Push({keys::Enter});
  MacroListPrint();
  std::string out = ReadFileBytes(dir_.File("list.txt"));
  // rfind with position 0 tests only for a prefix: the title, the macro file name, then "Compiled
  // ".
  EXPECT_EQ(out.rfind("Kestrune Macro List KR.MAC\nCompiled ", 0), 0u) << out;
  std::string dashes(78, '-');
  // A key name is padded to 15 columns before '=', and the macro text to 60: "{CAPTURE}" is 9
  // characters plus 51 spaces.
  EXPECT_NE(out.find(dashes + "\nAlt+Q          =" + std::string(60, ' ') + "\n"), std::string::npos);
  EXPECT_NE(out.find("\nAlt+R          ={CAPTURE}" + std::string(51, ' ') + "\n"), std::string::npos);
  EXPECT_NE(out.find(dashes + "\n  7 macros total,   5 of which are defined\x0B"), std::string::npos);

  // "PRN" goes to the printer command.
  setenv("KRTERM_PRINTER", "cat > printed.txt", 1);
  Push({keys::Enter});
  MacroListPrint();
  unsetenv("KRTERM_PRINTER");
  EXPECT_EQ(ReadFileBytes(dir_.File("printed.txt")), out);
}

// The path cannot be opened, so the prompt comes back; Esc then gives up before anything prints.
TEST_F(MacroScreenTest, PrintoutAsksAgainUntilTheFileOpensAndEscGivesUp) {
  MacroNewFile(0);
  Push({keys::Backspace, keys::Backspace, keys::Backspace});
  Type("no/such/dir/x");
  Push({keys::Enter, keys::Esc});
  MacroListPrint();
  EXPECT_TRUE(ScreenShows("Enter device or file to print to"));
  EXPECT_FALSE(ScreenShows("Printing..."));
}

// The input half is the identity, two bytes each with the low byte first, and the output half is
// 0xABCD in every entry.
class TranslateEditorTest : public MacroScreenTest {
 protected:
  // A file whose output half holds 0xABCD everywhere.
  void SetUp() override {
    MacroScreenTest::SetUp();
    std::string image;
    for (int i = 0; i < 256; ++i) image += {static_cast<char>(i), '\0'};
    for (int i = 0; i < 256; ++i) image += "\xCD\xAB";
    WriteFileBytes(dir_.File("KR.XLT"), image);
    original_ = image;
  }
  // Entry i of the input half, read from the file as two bytes, low byte first.
  int InputEntry(int i) {
    std::string bytes = ReadFileBytes(dir_.File("KR.XLT"));
    return static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8;
  }
  std::string original_;
};

TEST_F(TranslateEditorTest, ChangedInputEntryIsSavedAndTheOutputHalfIsUntouched) {
  Push({'c'});
  Type("65");
  // The value field starts with the entry's current value, 65, whose two digits two Backspaces
  // clear before 97 is typed.
  Push({keys::Enter, keys::Backspace, keys::Backspace});
  Type("97");
  Push({keys::Enter, keys::Esc});
  TranslateEditor(kXlateInput);
  EXPECT_EQ(InputEntry(65), 97);
  EXPECT_EQ(InputEntry(66), 66);
  std::string bytes = ReadFileBytes(dir_.File("KR.XLT"));
  ASSERT_EQ(bytes.size(), 1024u);
  // Saving the input table rewrites only the first 512 bytes of the file.
  EXPECT_EQ(bytes.substr(512), original_.substr(512));
  XlateLoadBoth();
  EXPECT_EQ(InXlate['A'], 'a');
}

// Each edit here is abandoned at a different point, and the file must come out byte for byte as it
// was written.
TEST_F(TranslateEditorTest, EscapeOrEmptyFieldsAndOutOfRangeEntriesChangeNothing) {
  Push({'C', keys::Esc});                                 // ESC in the entry field
  Push({'C', keys::Enter});                               // empty entry field
  Push({'C'});
  Type("300");                                            // no such entry
  Push({keys::Enter, 'C'});
  Type("66");
  Push({keys::Enter, keys::Esc});                         // ESC in the value field
  Push({'C'});
  Type("67");
  // The value field starts with "67", so two Backspaces leave it empty.
  Push({keys::Enter, keys::Backspace, keys::Backspace, keys::Enter});  // value emptied
  Push({'S', 'V', 'x', keys::Esc});
  TranslateEditor(kXlateInput);
  EXPECT_EQ(ReadFileBytes(dir_.File("KR.XLT")), original_);
}

TEST_F(TranslateEditorTest, OutputEditorKeepsOnlyTheLowByteOfAValue) {
  Push({'C'});
  Type("8");
  // The field starts with the entry's current value, 0xABCD, and is cleared before 383 is typed.
  Push({keys::Enter, keys::Del, keys::Del, keys::Del, keys::Backspace, keys::Backspace, keys::Backspace,
        keys::Backspace, keys::Backspace});
  Type("383");  // 383 = 0x17F
  Push({keys::Enter, keys::Esc});
  TranslateEditor(kXlateOutput);
  std::string bytes = ReadFileBytes(dir_.File("KR.XLT"));
  // Entry 8 of the output half starts at byte 512 + 2 * 8; 0x17F keeps only its low byte 0x7F, and
  // the high byte is 0.
  EXPECT_EQ(static_cast<uint8_t>(bytes[512 + 16]), 0x7F);
  EXPECT_EQ(static_cast<uint8_t>(bytes[512 + 17]), 0x00);
  EXPECT_EQ(bytes.substr(0, 512), original_.substr(0, 512));
  EXPECT_EQ(bytes.substr(512 + 18), original_.substr(512 + 18));
}

}  // namespace
