// The phone book screen driven by keys pushed in advance: its layout, the
// moves and their wrap, marks, the commands that open boxes, menus and
// prompts, leaving with ESC or with a key the terminal handles, the entry
// editor's store rules, the announcement on the line and the offer of an
// announced entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "emulation/emulation.h"
#include "dialer/dialer.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "platform/file_names.h"
#include "port/port_driver.h"
#include "screen/widget_fixture.h"
#include "support/line_peer.h"
#include "support/temp_dir.h"

namespace {

// Each test queues its keys before calling the screen, the entry editor or the offer. It then
// checks the globals gPhoneBook and gConfig, the bytes of the saved book file, the live rows or
// the screens recorded after StartRecording, and any key left waiting. The fixture gives every
// test its own temporary directory with a native book KRFON loaded, and puts the configuration and
// book state back afterwards. Tests that must look at an open screen run it on a thread and push
// the leaving key once WaitUntil sees the status row. The subclasses add a socket line to a peer
// playing a modem, or two external protocols and a known entry in slot 4.
constexpr uint16_t kF1 = 0x3B00;

class PhoneBookScreenTest : public WidgetTest {
 protected:
  void SetUp() override {
    // The configuration is saved before the base SetUp, so TearDown can restore all of it whatever
    // a test changed.
    saved_ = gConfig;
    WidgetTest::SetUp();
    // With 25 rows a page holds ten slots, so PgDn from slot 3 lands on 13; the move test shows
    // that 50 rows give 30.
    gConfig.Display.ScreenRows = 25;
    // The chdir makes the bare name KRFON, and every file the screen writes by bare name, land in
    // the temporary directory. It is held by pointer so TearDown can undo it before restoring the
    // configuration.
    in_ = std::make_unique<ScopedChdir>(dir_.path());
    CONFIG_SET_TEXT(gConfig.Options.PhoneFile, "KRFON");
    gPhoneBook.exists = false;
    gPhoneBook.current = 0;
    gPhoneScreen = PhoneScreenState{};
    // Loading KRFON from the empty directory must yield a native book; such a book saves as 43920
    // bytes in the tests below.
    ASSERT_EQ(BookLoad("KRFON"), kBookNative);
    // Marks are global, so they are cleared here and again in TearDown, keeping one test's marks
    // out of the next.
    BookUnmarkAll();
    // gOpened is static and shared by all tests, so it is emptied for each one.
    gOpened.clear();
  }
  void TearDown() override {
    WidgetTest::TearDown();
    gPhoneBook.exists = false;
    gPhoneBook.current = 0;
    BookUnmarkAll();
    gPhoneScreen = PhoneScreenState{};
    in_.reset();
    gConfig = saved_;
    // The move test changes the display rows; setting 25 here undoes that for the next test.
    DisplaySetRows(25);
  }

  // The slot is blanked first so no field from earlier use survives; only name and number are then
  // set, the number defaulting to 555-0100.
  static void SetEntry(int slot, const char* name, const char* number = "555-0100") {
    PhoneEntry& e = gPhoneBook.entries[slot];
    BookBlankSlot(slot);
    ENTRY_SET_TEXT(e.name, name);
    ENTRY_SET_TEXT(e.number, number);
  }
  static std::string Name(int slot) { return ENTRY_TEXT(gPhoneBook.entries[slot].name); }

  // Runs the screen on the keys; F1 at the end leaves it (and stays waiting).
  static int Run(std::initializer_list<uint16_t> codes) {
    Push(codes);
    return PhoneBookScreen(nullptr);
  }
  // The last recorded screen that shows the text (empty when none).
  static std::vector<std::string> LastSeen(const std::string& text) {
    for (auto s = gSeenScreens.rbegin(); s != gSeenScreens.rend(); ++s)
      for (const std::string& row : *s)
        if (row.find(text) != std::string::npos) return *s;
    return {};
  }
  static bool Seen(const std::string& text) { return !LastSeen(text).empty(); }
  // Peeks without taking the key and returns 0 for an empty queue; tests use it to see which key
  // the screen left for the terminal.
  static uint16_t Waiting() {
    uint16_t key = 0;
    return KeyboardPeek(&key) ? key : 0;
  }
  // Reads by full path in the temporary directory rather than through the current directory.
  std::string BookBytes() const { return ReadFileBytes(dir_.File("KRFON")); }

  // Static because RecordOpen is a static function with no test object; the editor launcher
  // appends each opened file name here in call order.
  static inline std::vector<std::string> gOpened;
  static void RecordOpen(const std::string& name) { gOpened.push_back(name); }

  Config saved_;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> in_;
};

TEST_F(PhoneBookScreenTest, PageShowsHeaderListDetailAndPanel) {
  SetEntry(0, "Alpha BBS");
  SetEntry(1, "A very long board name that is cut", "1-800-555-0199,,123");
  PhoneEntry& e = gPhoneBook.entries[1];
  e.speed = 9600;
  e.parity = 1;
  e.data_bits = 7;
  e.stop_bits = 1;
  ENTRY_SET_TEXT(e.last_call, "03/04/95");
  e.total_calls = 12;
  BookBlankSlot(2);
  gPhoneBook.marks[1] = kMarked;
  gPhoneBook.marks[2] = kMarkedLearn;
  BookSetDialCode('A', "ATDT9,");
  BookSetDialCode('C', "*70,");
  gPhoneBook.current = 1;

  int result = -2;
  // No keys are queued, so the screen stays drawn on its own thread while the rows are checked;
  // the ESC pushed later ends it.
  std::thread screen([&] { result = PhoneBookScreen(nullptr); });
  // Row 25 showing the status text is taken as the sign that the page is on screen.
  bool drawn = WaitUntil([] { return Row(25).find("ESC to exit dialer") != std::string::npos; });
  // Header.
  EXPECT_EQ(Row(1).substr(0, 47), std::string(47, '\xDF'));
  EXPECT_EQ(Row(2).substr(1, 12), " Phone book:");
  EXPECT_EQ(Row(2).substr(14, 5), "KRFON");
  EXPECT_EQ(Row(2).substr(25, 10), "[Kestrune]");
  // Columns 36-45 of row 2 list the letters of the dial codes that are set, A and C here, padded
  // with spaces.
  EXPECT_EQ(Row(2).substr(36, 10), "A C       ");
  EXPECT_EQ(Row(3).substr(1, 12), " Marked    :");
  // Slots 1 and 2 are both marked, one plainly and one with learn, so the three-digit count reads
  // 002.
  EXPECT_EQ(Row(3).substr(14, 3), "002");
  EXPECT_EQ(Row(3).substr(39, 7), "Page 01");
  EXPECT_EQ(Row(4).substr(0, 47), std::string(47, '\xDC'));
  // List lines: mark, number, name cut to 26, number cut at column 47.
  EXPECT_EQ(Row(5).substr(0, 47), "  1   Alpha BBS                  555-0100      ");
  // \xFB marks slot 2. The name keeps its first 26 characters, "A very long board name tha", and
  // the number starts at column 33, so 14 characters reach column 47 and ",,123" is cut.
  EXPECT_EQ(Row(6).substr(0, 48), " \xFB" "2   A very long board name tha 1-800-555-0199 ");
  // L in the mark column shows kMarkedLearn on slot 3.
  EXPECT_EQ(Row(7).substr(0, 6), " L3   ");
  EXPECT_EQ(Row(14).substr(0, 6), "  10  ");
  // Row 6 holds the current slot and is drawn highlighted, while row 5 above it keeps the plain
  // menu colours.
  EXPECT_EQ(AttrAt(10, 6), Attr(gConfig.Colors.MenuHighlightFg, gConfig.Colors.MenuHighlightBg));
  EXPECT_EQ(AttrAt(10, 5), Attr(gConfig.Colors.MenuFg, gConfig.Colors.MenuBg));
  // Detail line of the current slot between its bars.
  EXPECT_EQ(Row(15).substr(0, 47), std::string(47, '\xDC'));
  // Parity 1 with 7 data bits and 1 stop bit reads E71, next to the speed, the last call date and
  // the call count.
  EXPECT_EQ(Row(16).substr(0, 47), "    9600 BPS \xDD E71 \xDD 03/04/95 \xDD   12 ttl calls ");
  EXPECT_EQ(Row(17).substr(0, 47), std::string(47, '\xDF'));
  // Command panel.
  EXPECT_EQ(Row(1).substr(50), std::string(30, '\xDF'));
  EXPECT_EQ(Row(2).substr(50), "          Commands");
  EXPECT_EQ(Row(3).substr(50), std::string(30, '\xDC'));
  EXPECT_EQ(Row(4).substr(50), " ENTER   dial entry");
  EXPECT_EQ(Row(17).substr(50), " N       coNvert to KR format");
  EXPECT_EQ(Row(21).substr(50), " C       edit Comment file");
  EXPECT_EQ(Row(25).substr(0, 30), "\xB1 Arrows \xB1 PgDn \xB1 PgUp \xB1 Home ");
  Push({keys::Esc});
  screen.join();
  EXPECT_TRUE(drawn);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Row(2), "") << "the screen is restored when it is left";
}

TEST_F(PhoneBookScreenTest, LockedPortShowsTheConfiguredSpeed) {
  gConfig.Line.LockedPort = 1;
  gConfig.Line.Speed = 57600;
  gPhoneBook.entries[0].speed = 2400;
  StartRecording();
  Run({keys::Esc});
  std::vector<std::string> screen = LastSeen("ttl calls");
  ASSERT_FALSE(screen.empty());
  // screen[15] is row 16, the detail line; the locked port's 57600 replaces the entry's own 2400.
  EXPECT_EQ(screen[15].substr(2, 6), " 57600");
}

TEST_F(PhoneBookScreenTest, MovesWrapAtTheLastSlot) {
  const struct {
    int rows, lastSlot, start;
    uint16_t key;
    int expected;
  } cases[] = {
      {25, 199, 3, keys::PgDn, 13},   {25, 199, 0, keys::Up, 199},   {25, 99, 0, keys::Up, 99},
      {25, 199, 199, keys::Down, 0},  {25, 99, 99, keys::Down, 0},   {25, 199, 195, keys::PgDn, 0},
      {25, 199, 3, keys::PgUp, 199},  {25, 199, 50, keys::Home, 0},  {25, 99, 5, keys::End, 99},
      {50, 199, 3, keys::PgDn, 33},
  };
  for (const auto& c : cases) {
    // Both the display and the configured rows change, and the status row follows them to the
    // bottom.
    DisplaySetRows(c.rows);
    gConfig.Display.ScreenRows = static_cast<int16_t>(c.rows);
    gConfig.Display.StatusLineRow = static_cast<int16_t>(c.rows);
    gPhoneBook.lastSlot = c.lastSlot;
    gPhoneBook.current = c.start;
    // kF1 ends the screen after the single move and stays queued, which is why the queue is
    // flushed at the end of each case.
    EXPECT_EQ(Run({c.key, kF1}), 0);
    EXPECT_EQ(gPhoneBook.current, c.expected) << "rows " << c.rows << " from " << c.start << " key " << c.key;
    KeyboardFlush();
  }
  // The last case left 50 rows, where a page of 30 slots matches PgDn from 3 to 33.
  EXPECT_EQ(PhoneListPageSize(), 30);
}

TEST_F(PhoneBookScreenTest, SpaceMarksLearnWhenTheScriptIsMissing) {
  SetEntry(2, "No script here");
  ENTRY_SET_TEXT(gPhoneBook.entries[2].script, "MISSING.CMD");
  SetEntry(3, "Script here");
  ENTRY_SET_TEXT(gPhoneBook.entries[3].script, "HERE.CMD");
  WriteFileBytes(dir_.File("HERE.CMD"), "/* script */\n");
  SetEntry(4, "Toggled");
  gPhoneBook.current = 2;
  StartRecording();
  // Trace from slot 2: Space marks 2 with learn because MISSING.CMD is absent, then 3 plainly
  // because HERE.CMD exists, then 4. Each Space moves down one; Up returns to 4 and the last Space
  // unmarks it, ending on 5.
  Run({' ', ' ', ' ', keys::Up, ' ', kF1});
  EXPECT_EQ(gPhoneBook.marks[2], kMarkedLearn);
  EXPECT_EQ(gPhoneBook.marks[3], kMarked);
  EXPECT_EQ(gPhoneBook.marks[4], kUnmarked) << "a second Space takes the mark away";
  EXPECT_EQ(gPhoneBook.current, 5);
  std::vector<std::string> screen = LastSeen("ESC to exit dialer");
  ASSERT_FALSE(screen.empty());
  // screen[6] is row 7, the list line of slot 2 shown as number 3; the next two lines hold numbers
  // 4 and 5.
  EXPECT_EQ(screen[6].substr(1, 2), "L3");
  EXPECT_EQ(screen[7].substr(1, 2), "\xFB" "4");
  EXPECT_EQ(screen[8].substr(1, 2), " 5");
  EXPECT_EQ(screen[2].substr(14, 3), "002");
}

TEST_F(PhoneBookScreenTest, EscSavesAndAnyOtherKeyLeavesWaiting) {
  SetEntry(5, "Saved on leaving");
  const struct {
    uint16_t key, waiting;
  } cases[] = {{keys::Esc, 0}, {kF1, kF1}, {'q', 'q'}, {0x2D00 /* Alt-X */, 0x2D00}};
  for (const auto& c : cases) {
    ENTRY_SET_TEXT(gPhoneBook.entries[5].name, std::string("Saved ") + std::to_string(c.key));
    gPhoneBook.entries[5].changed = 1;
    EXPECT_EQ(Run({c.key}), 0);
    EXPECT_EQ(Waiting(), c.waiting);
    std::string file = BookBytes();
    // A native file is a 320-byte header and 200 entries of 218 bytes: 320 + 200 * 218 = 43920.
    ASSERT_EQ(file.size(), 43920u);
    // Entry 5 starts at 320 + 5 * 218 = 1410, and its name is read there as a nul-ended string.
    EXPECT_EQ(std::string(file.c_str() + 320 + 5 * 218), "Saved " + std::to_string(c.key));
    KeyboardFlush();
  }
}

TEST_F(PhoneBookScreenTest, ConvertWorksOnlyForAForeignBook) {
  StartRecording();
  // On a native book 'n' shows no prompt and changes neither the configured name nor any file.
  Run({'n', kF1});
  EXPECT_FALSE(Seen("Enter new KR phone book"));
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "KRFON");
  EXPECT_FALSE(FileExistsNoCase(dir_.path(), "NEWBOOK"));

  // A Procomm directory (100 slots) becomes a new native book.
  gPhoneBook.exists = false;
  // A file of 6150 spaces loads as a Procomm directory of 100 slots.
  WriteFileBytes(dir_.File("PCOMM.DIR"), std::string(6150, ' '));
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, "PCOMM.DIR");
  ASSERT_EQ(BookLoad("PCOMM.DIR"), kBookProcomm);
  EXPECT_EQ(gPhoneBook.lastSlot, 99);
  KeyboardFlush();
  Push({'n'});
  // The existing KRFON is refused and the prompt asks again; five Backspaces clear it before
  // NEWBOOK is typed.
  Type("KRFON");  // exists: asked again
  Push({keys::Enter});
  for (int i = 0; i < 5; ++i) Push({keys::Backspace});
  Type("NEWBOOK");
  Push({keys::Enter, kF1});
  PhoneBookScreen(nullptr);
  EXPECT_TRUE(Seen("Enter new KR phone book"));
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "NEWBOOK");
  EXPECT_EQ(gPhoneBook.kind, kBookNative);
  EXPECT_EQ(ReadFileBytes(dir_.File("NEWBOOK")).size(), 43920u);
  // Converting writes a new file and leaves the Procomm file at its old size.
  EXPECT_EQ(ReadFileBytes(dir_.File("PCOMM.DIR")).size(), 6150u);
}

TEST_F(PhoneBookScreenTest, EraseAsksForTheCurrentEntryWhenNothingIsMarked) {
  for (int i = 0; i < 6; ++i) SetEntry(i, ("Board " + std::to_string(i)).c_str());
  gPhoneBook.current = 2;
  StartRecording();
  Run({keys::Del, 'x', 'y', 'Y', kF1});
  EXPECT_TRUE(Seen(" Erase entry #3? "));
  EXPECT_TRUE(Seen(" Remove blank entry #3? "));
  EXPECT_TRUE(Seen("WARNING: about to erase entry!"));
  // Erasing slot 2 moves each later entry up one, so Board 3 now sits in slot 2 and Board 5 in
  // slot 4.
  EXPECT_EQ(Name(2), "Board 3");
  EXPECT_EQ(Name(4), "Board 5");
  // With nothing marked, the current entry is marked for the erase only, and that mark is dropped
  // afterwards.
  EXPECT_EQ(BookCountMarks(), 0) << "the temporary mark is gone";
  EXPECT_EQ(gPhoneBook.current, 2);

  // No: the entry stays.
  Run({keys::Del, 'n', kF1});
  EXPECT_EQ(Name(2), "Board 3");
}

TEST_F(PhoneBookScreenTest, InsertIsRefusedWhenTheLastSlotIsInUse) {
  SetEntry(5, "Fifth");
  SetEntry(199, "Last");
  gPhoneBook.current = 5;
  StartRecording();
  // With slot 199 in use, the box appears and takes 'z' to close, leaving F1 queued.
  Run({keys::Ins, 'z', kF1});
  EXPECT_TRUE(Seen("                    Cannot insert a blank entry"));
  EXPECT_TRUE(Seen("     The last entry will be pushed off of the dialing directory!"));
  EXPECT_EQ(Name(5), "Fifth");
  EXPECT_EQ(Waiting(), kF1) << "the box took one key";

  KeyboardFlush();
  BookBlankSlot(199);
  // Once the last slot is blank, Ins opens a blank at slot 5 and pushes Fifth down to slot 6.
  Run({keys::Ins, kF1});
  EXPECT_EQ(Name(5), "");
  EXPECT_EQ(Name(6), "Fifth");
}

TEST_F(PhoneBookScreenTest, MarkSortExchangeAndUndoCommands) {
  SetEntry(0, "charlie");
  SetEntry(1, "Alpha");
  SetEntry(2, "bravo");
  // This save puts the unsorted order in the file before any command runs.
  BookSave("KRFON");
  // Multiple mark by numbers.
  StartRecording();
  Push({'m'});
  // "2..3" marks the entries numbered 2 and 3, which are slots 1 and 2.
  Type("2..3");
  Run({keys::Enter, kF1});
  EXPECT_TRUE(Seen(" Enter numbers or text to mark separated by a comma"));
  EXPECT_EQ(BookCountMarks(), 2);
  EXPECT_NE(gPhoneBook.marks[1], kUnmarked);
  EXPECT_NE(gPhoneBook.marks[2], kUnmarked);
  // Exchange the two marked entries, then unmark.
  KeyboardFlush();
  // 'x' swaps the two marked entries and 'u' clears every mark.
  Run({'x', 'u', kF1});
  EXPECT_EQ(Name(1), "bravo");
  EXPECT_EQ(Name(2), "Alpha");
  EXPECT_EQ(BookCountMarks(), 0);
  // The sort menu: ESC leaves the order, Enter sorts by name A-Z.
  KeyboardFlush();
  Run({'s', keys::Esc, kF1});
  EXPECT_EQ(Name(0), "charlie");
  KeyboardFlush();
  Run({'s', keys::Enter, kF1});
  EXPECT_TRUE(Seen("ENTER=Sort by system name --  sort A through Z"));
  EXPECT_EQ(Name(0), "Alpha");
  EXPECT_EQ(Name(1), "bravo");
  EXPECT_EQ(Name(2), "charlie");
  // Undo goes back to the file, which the leaving above saved.
  ENTRY_SET_TEXT(gPhoneBook.entries[0].name, "unsaved");
  gPhoneBook.entries[0].changed = 1;
  KeyboardFlush();
  Run({'!', kF1});
  EXPECT_EQ(Name(0), "Alpha");
}

TEST_F(PhoneBookScreenTest, DialCodesAreEditedAndSavedOnLeaving) {
  BookSetDialCode('B', "old");
  Push({'d', 'a'});
  Type("ATDT9,");
  Push({keys::Enter, keys::Down});  // to B
  // Enter opens B's code, three Deletes clear "old", and Enter stores it empty. The first ESC
  // leaves the code menu; the second leaves the screen, which saves.
  Push({keys::Enter, keys::Del, keys::Del, keys::Del, keys::Enter, keys::Esc, keys::Esc});
  StartRecording();
  PhoneBookScreen(nullptr);
  EXPECT_TRUE(Seen("ENTER=Edit dialing code"));
  EXPECT_EQ(BookDialCode('A'), "ATDT9,");
  EXPECT_EQ(BookDialCode('B'), "");
  std::string file = BookBytes();
  // A's code starts the file as a nul-ended string, and B's field starts 32 bytes in, all zero
  // once emptied.
  EXPECT_EQ(file.substr(0, 7), std::string("ATDT9,\0", 7));
  EXPECT_EQ(file.substr(32, 32), std::string(32, '\0'));
}

TEST_F(PhoneBookScreenTest, PrintGoesToAFileOrThePrinterCommand) {
  SetEntry(0, "Printed Board", "555-0123");
  SetEntry(1, "Second Board", "555-0124");
  SetEntry(2, "Third Board", "555-0125");
  std::string file = dir_.File("list.txt"), printed = dir_.File("printer.out"), stopped = dir_.File("stopped.txt");
  // The printer output is piped into this shell command, which here writes it to a file.
  setenv("KRTERM_PRINTER", ("cat > " + printed).c_str(), 1);
  // Keys are pushed only once the print before has ended: a key waiting
  // while the list prints stops it.
  auto done = [](const std::string& path) {
    // A form feed in the output marks a finished listing.
    return WaitUntil([&] { return ReadFileBytes(path).find('\f') != std::string::npos; });
  };
  StartRecording();
  std::thread screen([] { PhoneBookScreen(nullptr); });
  // Three Backspaces clear the prompt's default before the file path is typed; the Enter alone at
  // the next print sends the list through the printer command.
  Push({'p', keys::Backspace, keys::Backspace, keys::Backspace});
  Type(file);
  Push({keys::Enter});
  bool fileDone = done(file);
  Push({'p', keys::Enter});
  bool printerDone = done(printed);
  Push({'p', keys::Backspace, keys::Backspace, keys::Backspace});
  Type(stopped);
  // The 'z' is queued while the listing runs and stops it before Third Board is written.
  Push({keys::Enter, 'z'});
  bool stoppedDone = done(stopped);
  Push({kF1});
  screen.join();
  unsetenv("KRTERM_PRINTER");
  EXPECT_TRUE(fileDone && printerDone && stoppedDone);
  EXPECT_TRUE(Seen("Print to what device or file?"));
  for (const std::string& path : {file, printed}) {
    std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.rfind("Kestrune Phone Direcotry List KRFON\n", 0), 0u) << path;
    EXPECT_NE(text.find("Third Board"), std::string::npos) << path;
  }
  EXPECT_EQ(ReadFileBytes(stopped).find("Third Board"), std::string::npos) << "the key stopped the listing";
  EXPECT_EQ(Waiting(), kF1) << "the key that stopped it was used up";
}

TEST_F(PhoneBookScreenTest, LoadOtherBookSavesAndStartsAtTheTop) {
  SetEntry(3, "Kept in the first book");
  gPhoneBook.current = 3;
  Push({'l'});
  // Five Backspaces clear "KRFON" from the name prompt.
  for (int i = 0; i < 5; ++i) Push({keys::Backspace});
  Type("OTHER");
  Push({keys::Enter, kF1});
  StartRecording();
  PhoneBookScreen(nullptr);
  EXPECT_TRUE(Seen("Dialing Directory Name"));
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "OTHER");
  EXPECT_EQ(gPhoneBook.current, 0);
  EXPECT_EQ(Name(3), "");
  EXPECT_EQ(ReadFileBytes(dir_.File("OTHER")).size(), 43920u);
  // The first book was saved on the switch, with slot 3 at 320 + 3 * 218 = 974.
  EXPECT_EQ(std::string(BookBytes().c_str() + 320 + 3 * 218), "Kept in the first book");
}

TEST_F(PhoneBookScreenTest, ScriptAndCommentFilesOpenInTheEditor) {
  PhoneBookSetEditorLauncher(RecordOpen);
  ENTRY_SET_TEXT(gPhoneBook.entries[0].script, "GIVEN.CMD");
  gPhoneBook.current = 0;
  // Slot 0 names a script, so 'v' opens it without asking.
  Run({'v', kF1});
  KeyboardFlush();
  gPhoneBook.current = 1;
  Push({'v'});
  Type("LOGON.CMD");
  // Slot 1 has no script: the typed name is stored in the entry and opened. For 'c', ESC at the
  // prompt leaves the comment file empty and opens nothing.
  Push({keys::Enter, 'c', keys::Esc, kF1});
  StartRecording();
  PhoneBookScreen(nullptr);
  EXPECT_TRUE(Seen("You must specify a script file"));
  EXPECT_TRUE(Seen("You must specify a comment file"));
  EXPECT_EQ(gOpened, (std::vector<std::string>{"GIVEN.CMD", "LOGON.CMD"}));
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[1].script), "LOGON.CMD");
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[1].info_file), "");
}

TEST_F(PhoneBookScreenTest, OpeningRecoversFromABookThatCannotBeLoaded) {
  gPhoneBook.exists = false;
  WriteFileBytes(dir_.File("BAD"), std::string(100, 'x'));
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, "BAD");
  StartRecording();
  // A file of no known format makes the screen return -1, with the screen restored.
  EXPECT_EQ(Run({keys::Esc}), -1);
  EXPECT_TRUE(Seen("Unknown dialing directory format"));
  EXPECT_EQ(Row(25), "") << "screen restored";

  // BookOpen asks for another name; three Backspaces clear "BAD", and the missing GOOD becomes a
  // new native book.
  Push({keys::Backspace, keys::Backspace, keys::Backspace});
  Type("GOOD");
  Push({keys::Enter});
  EXPECT_EQ(BookOpen(), kBookNative);
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "GOOD");
  // The unreadable file keeps its 100 bytes.
  EXPECT_EQ(ReadFileBytes(dir_.File("BAD")).size(), 100u);
}

TEST_F(PhoneBookScreenTest, TelixDirectoryIsConvertedUnderTheAskedName) {
  // The Telix test file is a 64-byte header and two records of 86 bytes, each beginning with its
  // name.
  std::string telix(64 + 2 * 86, '\0');
  std::memcpy(&telix[64], "Telix Board", 11);
  std::memcpy(&telix[64 + 86], "Second", 6);
  WriteFileBytes(dir_.File("TELIX.FON"), telix);
  gPhoneBook.exists = false;
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, "TELIX.FON");
  // Enter accepts the offered name TLX2KR for the converted book.
  Push({keys::Enter});
  StartRecording();
  EXPECT_EQ(BookOpen(), kBookNative);
  EXPECT_TRUE(Seen("Telix phone directories must be converted to KR format"));
  EXPECT_TRUE(Seen("Enter a new name for the converted Telix phone directory"));
  EXPECT_EQ(CONFIG_TEXT(gConfig.Options.PhoneFile), "TLX2KR");
  EXPECT_EQ(Name(0), "Telix Board");
  EXPECT_EQ(Name(1), "Second");
}

TEST_F(PhoneBookScreenTest, AnnouncementGoesToTheLine) {
  TempDir lineDir;
  SocketPeer peer(lineDir.File("line.sock"));
  ASSERT_TRUE(peer.listening());
  gConfig.Line.Port = 9;
  CONFIG_SET_TEXT(gConfig.Line.PipeName, peer.path());
  gConfig.Options.DialPacing = 0;
  // The port is a socket to the peer, which must accept before any text is sent.
  PortOpen(9, 2400, 0, 8, 1);
  ASSERT_EQ(PortCurrent(), 9);
  ASSERT_TRUE(peer.Accept());
  SetEntry(4, "Far Board", "555-0142");
  PhoneEntry& e = gPhoneBook.entries[4];
  e.speed = 19200;
  e.parity = 1;
  e.data_bits = 7;
  e.stop_bits = 2;
  gPhoneBook.current = 4;
  Run({'f', kF1});
  // The announcement ends with the closing bracket of the line settings, so it is read up to ")".
  std::string sent = ReadUntil(peer.client(), ")");
  PortClose();
  // Speed 19200, parity 1 read as E, 7 data bits and 2 stop bits form (19200-E-7-2).
  EXPECT_EQ(sent, " \r:::>Far Board <#>555-0142\n  (19200-E-7-2)");
}

// Enter and the dial list of scripts, against a modem at the far end of a
// socket line that answers the dial of one number with CONNECT.
class PhoneBookDialTest : public PhoneBookScreenTest {
 protected:
  void SetUp() override {
    PhoneBookScreenTest::SetUp();
    peer_ = std::make_unique<SocketPeer>(lineDir_.File("line.sock"));
    ASSERT_TRUE(peer_->listening());
    Config& cfg = gConfig;
    cfg.Options.ConnectTimeout = 60;
    cfg.Options.DialPacing = 0;
    cfg.Options.Music = 0;
    cfg.Options.ConnectPopup = 0;
    CONFIG_SET_TEXT(cfg.Modem.DialPrefix, "ATDT");
    CONFIG_SET_TEXT(cfg.Modem.DialSuffix, "^M");
    CONFIG_SET_TEXT(cfg.Modem.ConnectMessage, "CONNECT");
    cfg.Line.Port = 9;
    CONFIG_SET_TEXT(cfg.Line.PipeName, peer_->path());
    // A sleep function that returns at once makes every dialler pause take no time.
    DialerSetSleepFunction([](int) {});
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
    SetEntry(0, "First", "5550100");
    SetEntry(1, "Second", "5550111");
  }
  void TearDown() override {
    // The modem thread reads from the peer, so it is joined before the port closes.
    if (modem_.joinable()) modem_.join();
    PortClose();
    DialerSetSleepFunction(nullptr);
    // Taking the connect script discards any script a connection left for the next test.
    DialerTakeConnectScript();
    gEmulationOps = EmulationOps{};
    PhoneBookScreenTest::TearDown();
  }
  // The modem hears the dial of the number and answers CONNECT.
  void AnswerDialOf(const std::string& number) {
    modem_ = std::thread([this, number] {
      // Waits up to 10000 for the number followed by CR and answers CONNECT only when it was
      // heard.
      heard_ = ReadUntil(peer_->client(), number + "\r", 10000);
      if (heard_.find(number + "\r") != std::string::npos) peer_->Send("CONNECT 2400\r\n");
    });
  }

  TempDir lineDir_;
  std::unique_ptr<SocketPeer> peer_;
  std::thread modem_;
  std::string heard_;
};

TEST_F(PhoneBookDialTest, EnterDialsTheCurrentEntryAndAConnectionClosesTheScreen) {
  gPhoneBook.current = 1;
  AnswerDialOf("5550111");
  // A connection makes the screen return 1.
  EXPECT_EQ(Run({keys::Enter}), 1);
  modem_.join();
  EXPECT_NE(heard_.find("ATDT5550111\r"), std::string::npos);
  EXPECT_EQ(BookCountMarks(), 0);
  // The call was counted and the book saved when the screen closed.
  PhoneEntry saved;
  // Slot 1 starts at 320 + 218 = 538 in the file and is copied into a PhoneEntry to read its
  // count.
  std::memcpy(&saved, BookBytes().data() + 320 + 218, sizeof saved);
  EXPECT_EQ(saved.total_calls, 1);
  EXPECT_EQ(Row(2), "") << "screen restored";
}

TEST_F(PhoneBookDialTest, DialListMarksItsEntriesAndDialsAtOnce) {
  gPhoneBook.marks[0] = kMarked;  // cleared before the list is applied
  AnswerDialOf("5550111");
  // The dial list marks the entry whose text matches and dials at once; slot 0's earlier mark is
  // dropped, so 5550100 is never sent.
  EXPECT_EQ(PhoneBookScreen("Second"), 1);
  modem_.join();
  EXPECT_EQ(heard_.find("5550100"), std::string::npos);
  EXPECT_EQ(gPhoneBook.entries[1].total_calls, 1);
  // No key is left waiting after the dial list.
  EXPECT_EQ(Waiting(), 0);
}

TEST_F(PhoneBookDialTest, StoppedDiallingKeepsTheScreenAndDropsTheTemporaryMark) {
  gPhoneBook.current = 0;
  // ESC stops the dialler while it waits for an answer that never comes.
  std::thread screen([this] { EXPECT_EQ(Run({keys::Enter}), 0); });
  // ESC is pushed only after the dial has reached the peer, so it stops the wait for an answer.
  bool dialled = ReadUntil(peer_->client(), "5550100\r").find("5550100\r") != std::string::npos;
  Push({keys::Esc});
  bool back = WaitUntil([] { return Row(25).find("ESC to exit dialer") != std::string::npos; });
  // The marks are counted while the screen is still open, after the dial has been stopped.
  int marks = BookCountMarks();
  Push({kF1});
  screen.join();
  EXPECT_TRUE(dialled);
  EXPECT_TRUE(back);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(gPhoneBook.entries[0].total_calls, 0);
}

class EntryEditorTest : public PhoneBookScreenTest {
 protected:
  void SetUp() override {
    PhoneBookScreenTest::SetUp();
    // The protocol table is zeroed, so Xmodem and Zmodem are the only protocols.
    std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
    CONFIG_SET_TEXT(gConfig.ExternalProtocols[0].Name, "Xmodem");
    gConfig.ExternalProtocols[0].Hotkey = 'X';
    CONFIG_SET_TEXT(gConfig.ExternalProtocols[1].Name, "Zmodem");
    gConfig.ExternalProtocols[1].Hotkey = 'Z';
    SetEntry(4, "Old", "555-0100");
    PhoneEntry& e = gPhoneBook.entries[4];
    e.speed = 2400;
    e.parity = 2;
    e.data_bits = 8;
    e.stop_bits = 1;
    e.duplex = 0;
    e.emulation = 'A';
    e.protocol = 'X';
    // The nonzero reserved field shows whether storing the entry clears it.
    e.reserved = 7;
    e.changed = 0;
  }
};

TEST_F(EntryEditorTest, FormStoresEveryFieldAndKeepsAnUnknownParity) {
  Push({'n'});
  Type("New");
  Push({keys::Enter, 'p'});
  Type("x");
  Push({keys::Enter, 'b'});
  Type("7");
  Push({keys::Enter, 'd', 'e', keys::Down, keys::Enter, 'r', keys::Down, keys::Enter, keys::Esc});
  StartRecording();
  EntryEditor(4);
  const PhoneEntry& e = gPhoneBook.entries[4];
  EXPECT_EQ(Name(4), "New");
  EXPECT_EQ(ENTRY_TEXT(e.number), "555-0100");
  // Parity stays at 2 when the typed letter is no parity letter.
  EXPECT_EQ(e.parity, 2) << "x is no parity letter";
  EXPECT_EQ(e.data_bits, 7);
  EXPECT_EQ(e.stop_bits, 1);
  EXPECT_EQ(e.duplex, 1);
  EXPECT_EQ(e.emulation, 'O');
  EXPECT_EQ(e.protocol, 'Z');
  EXPECT_EQ(e.speed, 2400);
  // Storing the entry resets reserved to 0.
  EXPECT_EQ(e.reserved, 0);
  EXPECT_EQ(e.changed, 1);
  EXPECT_TRUE(Seen(" Edit Entry "));
  EXPECT_TRUE(Seen("ENTER=Select default protocol"));
  EXPECT_TRUE(Seen("ENTER=Edit the default dulpex (Half or Full)"));
}

TEST_F(EntryEditorTest, ParityLettersAreTakenInEitherCase) {
  const struct {
    const char* typed;
    int parity;
  } cases[] = {{"e", 1}, {"x", 1}, {"N", 0}, {"o", 2}};
  for (const auto& c : cases) {
    Push({'p'});
    Type(c.typed);
    Push({keys::Enter, keys::Esc});
    EntryEditor(4);
    EXPECT_EQ(gPhoneBook.entries[4].parity, c.parity) << c.typed;
  }
}

TEST_F(EntryEditorTest, FormShowsTheEntrysSettings) {
  gPhoneBook.entries[4].protocol = 'Q';
  gPhoneBook.entries[4].duplex = 1;
  gPhoneBook.entries[4].data_bits = 5;
  ENTRY_SET_TEXT(gPhoneBook.entries[4].password, "sesame");
  Push({keys::Esc});
  StartRecording();
  EntryEditor(4);
  std::vector<std::string> form = LastSeen(" Edit Entry ");
  ASSERT_FALSE(form.empty());
  // Rows are 1-based, and each value sits in 18 columns from column 61.
  auto value = [&](int row) { return form[row - 1].substr(61, 18); };
  // A text field shows its text, then \xB0 filling the rest of its width.
  EXPECT_EQ(value(4), "Old\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0");
  EXPECT_EQ(value(7), "2400              ");
  EXPECT_EQ(value(8), "O                 ");
  EXPECT_EQ(value(9), "8                 ") << "anything but 7 shows as 8";
  EXPECT_EQ(value(11).substr(0, 14), "HALF (ECHO ON)");
  // The password shows as asterisks, never as its text.
  EXPECT_EQ(value(14).substr(0, 7), "******\xB0");
  for (const std::string& row : form) EXPECT_EQ(row.find("sesame"), std::string::npos) << row;
  EXPECT_EQ(value(16).substr(0, 12), " [Undefined]");
  EXPECT_EQ(value(17).substr(0, 4), "ANSI");
  // Leaving without a change stores the shown protocol: the blank of " [Undefined]".
  EXPECT_EQ(gPhoneBook.entries[4].protocol, ' ');
  // Leaving also stores the 8 shown for 5 data bits, but keeps the password text.
  EXPECT_EQ(gPhoneBook.entries[4].data_bits, 8);
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[4].password), "sesame");
}

class OfferNumberTest : public PhoneBookScreenTest {};

TEST_F(OfferNumberTest, YesAddsTheEntryAndOpensTheEditor) {
  int before = 0;
  // Counts the used slots, which in the new book fill a run from slot 0.
  for (int i = 0; i < kPhoneSlots; ++i) before += BookSlotBlank(gPhoneBook.entries[i]) ? 0 : 1;
  Push({'q', keys::Enter, 'y', keys::Esc});
  StartRecording();
  OfferNumber("Remote Board", "555-0177");
  EXPECT_TRUE(Seen(" Do you want to automatically add, Remote Board at 555-0177,"));
  EXPECT_TRUE(Seen(" to the phone book? "));
  EXPECT_TRUE(Seen(" Edit Entry "));
  int slot = before;  // the first blank slot of a new book
  EXPECT_EQ(Name(slot), "Remote Board");
  EXPECT_EQ(ENTRY_TEXT(gPhoneBook.entries[slot].number), "555-0177");
  EXPECT_EQ(gPhoneBook.entries[slot].changed, 1) << "the editor stored it";
  EXPECT_EQ(Row(1), "") << "screen restored";
}

TEST_F(OfferNumberTest, NoLeavesTheBookAlone) {
  // A copy of every slot is compared byte for byte after the refusal.
  std::vector<PhoneEntry> before(gPhoneBook.entries, gPhoneBook.entries + kPhoneSlots);
  Push({'n'});
  OfferNumber("Remote Board", "555-0177");
  EXPECT_EQ(std::memcmp(before.data(), gPhoneBook.entries, sizeof gPhoneBook.entries), 0);
  // The 'n' answer is used up, leaving nothing queued.
  EXPECT_EQ(Waiting(), 0);
}

}  // namespace
