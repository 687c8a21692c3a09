// The protocol menus of the configuration screen: the items of the option
// menus and the entry editor, the list of protocol entries, what Enter on an
// entry opens, the resume setting's cycle, the auto-receive string the Zmodem
// options leave behind, and Left/Right closing the list from an options menu.
#include <cstring>
#include <string>
#include <vector>

#include "screen/widget_fixture.h"
#include "setup/config_menus.h"
#include "setup/menu_items.h"

namespace {

using namespace keys;

class ProtocolMenusTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
  }
  static ProtocolEntry& Entry(int k) { return gConfig.ExternalProtocols[k - 1]; }
  static void SetEntry(int k, const char* name, char hotkey, const char* receive1) {
    std::strcpy(Entry(k).Name, name);
    Entry(k).Hotkey = hotkey;
    std::strcpy(Entry(k).ReceiveCommand1, receive1);
  }
  static bool Seen(const std::string& text) { return !FirstSeen(text).empty(); }
};

// ---- Items of the option menus and the editor ------------------------------

TEST_F(ProtocolMenusTest, ZmodemOptionItemsPointAtTheirFields) {
  OptionsBlock& o = gConfig.Options;
  ConfigMenuPage page = ZmodemOptionsMenuPage();
  ExpectMenuItems(page, {
                            {" Auto-download", 'o', 25, 3, 3, 2, static_cast<void*>(&o.AutoDownload)},
                            {" 32-bit CRC", 'o', 25, 3, 3, 2, static_cast<void*>(&o.Crc32)},
                            {" Rename files if FAT", 'o', 25, 3, 3, 2, static_cast<void*>(&o.RenameIfFat)},
                            {" rename Duplicate files", 'o', 25, 3, 3, 9, static_cast<void*>(&o.RenameDuplicates)},
                            {" rename Format", 's', 19, 10, 25, 9, static_cast<void*>(o.RenameFormat)},
                            {" resume Uploads", 'o', 25, 3, 3, 9, static_cast<void*>(&o.ResumeUploads)},
                            {" resume Downloads", 'f', 25, 3, 3, 9, &kMenuOwnValue, "Ask"},
                        });
  // The resume item shows a word for the record's value (2 at creation) and
  // its action steps the setting.
  const MenuItem& resume = page.Item(6);
  ASSERT_NE(resume.action, nullptr);
  EXPECT_STREQ(static_cast<const char*>(resume.value), "Ask");
  resume.action(resume.value);
  EXPECT_EQ(gConfig.Options.ResumeDownloads, 0);
  EXPECT_STREQ(static_cast<const char*>(resume.value), "Off");
}

TEST_F(ProtocolMenusTest, AsciiOptionItemsPointAtTheirFields) {
  OptionsBlock& o = gConfig.Options;
  ExpectMenuItems(AsciiOptionsMenuPage(),
                  {
                      {" Character pacing", 'd', 25, 3, 3, 2, static_cast<void*>(&o.AsciiCharPacing)},
                      {" Line pacing", 'd', 25, 3, 3, 2, static_cast<void*>(&o.AsciiLinePacing)},
                      {" Strip LF", 'o', 25, 3, 3, 0, static_cast<void*>(&o.AsciiStripLf)},
                      {" Strip CR", 'o', 25, 3, 3, 0, static_cast<void*>(&o.AsciiStripCr)},
                      {" CR -> CR/LF", 'o', 25, 3, 3, 0, static_cast<void*>(&o.AsciiCrToCrLf)},
                      {" LF -> CR/LF", 'o', 25, 3, 3, 0, static_cast<void*>(&o.AsciiLfToCrLf)},
                      {" Expand blank lines", 'o', 25, 3, 3, 2, static_cast<void*>(&o.AsciiExpandBlankLines)},
                  });
}

TEST_F(ProtocolMenusTest, EditorItemsPointAtTheFieldsOfTheirEntry) {
  ProtocolEntry& e = Entry(7);
  ConfigMenuPage page = ExternalProtocolEditorPage(7);
  ExpectMenuItems(page, {
                            {"Name", 's', 22, 20, 20, 1, static_cast<void*>(e.Name)},
                            {"Hotkey", 'c', 22, 1, 1, 1, static_cast<void*>(&e.Hotkey)},
                            {"Prompt filename", 'y', 22, 3, 3, 1, static_cast<void*>(&e.PromptFilename)},
                            {"Auto-receive string", 's', 22, 50, 50, 1, static_cast<void*>(e.AutoReceive)},
                            {"Receive command 1", 's', 22, 50, 50, 1, static_cast<void*>(e.ReceiveCommand1)},
                            {"Receive command 2", 's', 22, 50, 50, 0, static_cast<void*>(e.ReceiveCommand2)},
                            {"Send command 1", 's', 22, 50, 50, 1, static_cast<void*>(e.SendCommand1)},
                            {"Send command 2", 's', 22, 50, 50, 0, static_cast<void*>(e.SendCommand2)},
                        });
  // Every help text of the editor ends with the shaded block in column 80.
  EXPECT_EQ(page.Help(0)[79], '\xB1');
  EXPECT_EQ(page.EditHelp(0)[79], '\xB1');
}

// ---- The list of entries -------------------------------------------------------

TEST_F(ProtocolMenusTest, ListLabelsAndHotLetters) {
  struct Case {
    int entry;
    const char* name;
    char hotkey;
    const char* label;
    int hot;
  };
  const Case cases[] = {
      {1, "Zmodem-32 batch", 'Z', "  1   Zmodem-32 batch", 7},
      {2, "pUnter", 'U', "  2   pUnter", 8},
      {3, "MPt", 't', "  3   MPt", 9},
      {4, "Lynx", 'l', "  4   Lynx", 0},             // compared exactly: no lower-case l
      {5, "", 0, "  5   ", 0},                       // a free entry shows only its number
      {12, "Xmodem-1k", '1', " 12   Xmodem-1k", 2},  // the first place, in the number
      {20, "ABCDEFGHIJKLMNOPQRST", 'T', " 20   ABCDEFGHIJKLMNOPQRST", 26},
  };
  for (const Case& c : cases) SetEntry(c.entry, c.name, c.hotkey, "");

  ConfigMenuPage page = ProtocolMenuPage();
  ASSERT_EQ(page.Count(), 20u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const MenuItem& item = page.Item(c.entry - 1);
    EXPECT_STREQ(item.text, c.label);
    EXPECT_EQ(item.hotLetter, c.hot);
  }
  for (size_t i = 0; i < page.Count(); ++i) {
    const MenuItem& item = page.Item(i);
    EXPECT_EQ(item.kind, 'g');
    EXPECT_EQ(item.valueColumn, 25);
    EXPECT_EQ(item.valueWidth, 0);
    ASSERT_NE(item.value, nullptr);
    EXPECT_EQ(*static_cast<const int*>(item.value), static_cast<int>(i) + 1);
    EXPECT_EQ(page.Help(i), page.EditHelp(i));
    EXPECT_EQ(page.Help(i)[79], '\xB1');
  }
}

// ---- What Enter on an entry opens ----------------------------------------------

struct OpenCase {
  const char* receive1;
  const char* shows;  // the text only what it opens shows
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << '"' << c.receive1 << '"'; }

class ProtocolEntryOpens : public ProtocolMenusTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ProtocolEntryOpens, ByItsFirstReceiveCommand) {
  const OpenCase& c = GetParam();
  SetEntry(1, "First", 'F', c.receive1);
  // Enter opens; Escape closes what opened (or is taken by the pop-up's
  // wait); Escape closes the list.  A spare Escape keeps a wrong turn from
  // waiting for keys forever.
  Push({Enter, Esc, Esc, Esc});
  StartRecording();
  EXPECT_EQ(ProtocolMenu(), -1);
  const char* all[] = {" Auto-download", " Character pacing", " No protocol setup", "External Protocol"};
  for (const char* text : all) EXPECT_EQ(Seen(text), std::strcmp(text, c.shows) == 0) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProtocolEntryOpens,
    ::testing::Values(OpenCase{"@ZMODEM", " Auto-download"}, OpenCase{"@ASCII %2", " Character pacing"},
                      OpenCase{"@XMODEM CSUM", " No protocol setup"}, OpenCase{"@XMODEM CRC", " No protocol setup"},
                      OpenCase{"@XMODEM-1K", " No protocol setup"}, OpenCase{"@YMODEM", " No protocol setup"},
                      OpenCase{"@ZMODEM ", "External Protocol"}, OpenCase{"@ASCII", "External Protocol"},
                      OpenCase{"rz -m %2", "External Protocol"}, OpenCase{"", "External Protocol"}));

TEST_F(ProtocolMenusTest, NameTypedInTheEditorShowsInTheListAtOnce) {
  // Entry 5 is free.  Open it, type a name, close the editor; the list is
  // back with entry 5 still selected, so Enter opens the same entry again.
  Push({Down, Down, Down, Down, Enter});
  Type("N");
  Type("Kermit");
  Push({Enter, Esc, Enter, Esc, Esc});
  StartRecording();
  EXPECT_EQ(ProtocolMenu(), -1);

  EXPECT_STREQ(Entry(5).Name, "Kermit");
  std::vector<std::string> window = FirstSeen("External Protocol");
  ASSERT_FALSE(window.empty());
  EXPECT_NE(window[3].find("External Protocol"), std::string::npos);  // the frame's top, row 4

  std::vector<std::string> list = FirstSeen("  5   Kermit");
  ASSERT_FALSE(list.empty());
  for (const std::string& row : list) EXPECT_EQ(row.find("External Protocol"), std::string::npos);

  // The editor opened the second time is entry 5's.
  const std::vector<std::string>* lastEditor = nullptr;
  for (const auto& screen : gSeenScreens)
    if (screen[3].find("External Protocol") != std::string::npos) lastEditor = &screen;
  ASSERT_NE(lastEditor, nullptr);
  EXPECT_NE((*lastEditor)[4].find("Kermit"), std::string::npos);
}

// ---- Leaving with Left and Right -------------------------------------------------

struct LeaveCase {
  const char* receive1;
  uint16_t key;
  int32_t result;
  uint16_t waiting;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << '"' << c.receive1 << "\" key " << c.key; }

class ProtocolListLeaves : public ProtocolMenusTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ProtocolListLeaves, ThroughWhatItOpened) {
  const LeaveCase& c = GetParam();
  SetEntry(1, "First", 'F', c.receive1);
  Push({Enter, c.key, Esc, Esc});
  EXPECT_EQ(ProtocolMenu(), c.result);
  uint16_t next = 0;
  KeyboardPeek(&next);
  EXPECT_EQ(next, c.waiting);
}

// The option menus pass Left and Right on to the bar, the key left waiting;
// the editor keeps them, and two Escapes close it and the list.
INSTANTIATE_TEST_SUITE_P(Keys, ProtocolListLeaves,
                         ::testing::Values(LeaveCase{"@ZMODEM", Left, kMenuLeftResult, Left},
                                           LeaveCase{"@ASCII %2", Right, kMenuRightResult, Right},
                                           LeaveCase{"", Left, -1, 0}));

// ---- Zmodem options: resume downloads and the auto-receive string -------------

TEST_F(ProtocolMenusTest, ResumeDownloadsCycles) {
  struct Case {
    int16_t from, to;
    const char* text;
  };
  for (const Case& c : {Case{0, 1, "On "}, Case{1, 2, "Ask"}, Case{2, 0, "Off"}}) {
    gConfig.Options.ResumeDownloads = c.from;
    char text[8] = "xxxxxxx";
    CycleResumeDownloads(text);
    EXPECT_EQ(gConfig.Options.ResumeDownloads, c.to);
    EXPECT_STREQ(text, c.text);
    ResumeDownloadsText(text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(ProtocolMenusTest, ClosingZmodemOptionsRewritesTheEntrysAutoReceive) {
  SetEntry(3, "Zmodem-32 batch", 'Z', "@ZMODEM");
  std::strcpy(Entry(3).AutoReceive,
              "\x18"
              "B00");
  std::strcpy(Entry(2).AutoReceive, "keep");
  gConfig.Options.AutoDownload = 1;

  Type("A");  // Auto-download off
  Push({Esc});
  ZmodemOptionsMenu(3);
  EXPECT_EQ(gConfig.Options.AutoDownload, 0);
  EXPECT_STREQ(Entry(3).AutoReceive, "");

  std::strcpy(Entry(3).AutoReceive, "stale");
  Type("A");  // and on again
  Push({Esc});
  ZmodemOptionsMenu(3);
  EXPECT_EQ(gConfig.Options.AutoDownload, 1);
  EXPECT_STREQ(Entry(3).AutoReceive,
               "\x18"
               "B00");
  EXPECT_STREQ(Entry(2).AutoReceive, "keep");
}

}  // namespace
