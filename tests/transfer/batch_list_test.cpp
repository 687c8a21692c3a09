// The batch send list: moving through the list, the upload text (quoting,
// blanks and quotes in names, the length limit) read back by the upload
// splitter and by NextListWord, the time estimate, the panel on the headless
// display, and the screen driven with keys (wildcards, F2, F3, Escape).
#include "transfer/batch_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/dir_tree.h"
#include "screen/navigator.h"
#include "screen/widget_fixture.h"
#include "support/temp_dir.h"
#include "transfer/batch_list_screen.h"
#include "transfer/front_end.h"
#include "transfer/upload_list.h"

namespace {

using namespace keys;
constexpr uint16_t F2 = 0x3C00, Space = 0x3920;

BatchEntry Entry(const std::string& name, int64_t size = 0, int32_t rate = 240) { return {name, size, rate}; }

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const BatchEntry& e : gBatchList.entries) out.push_back(e.name);
  return out;
}

std::string CurrentName() {
  const BatchEntry* e = BatchListCurrent();
  return e ? e->name : "(none)";
}

class BatchListTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    BatchListClear();
    gConfig.Line.Speed = 2400;
  }
  void TearDown() override {
    BatchListClear();
    WidgetTest::TearDown();
  }
};

TEST_F(BatchListTest, MovesThroughTheListAndRemovesAtThePosition) {
  EXPECT_FALSE(BatchListFirst());
  EXPECT_FALSE(BatchListLast());
  EXPECT_FALSE(BatchListNext());
  EXPECT_FALSE(BatchListPrevious());
  EXPECT_EQ(BatchListCurrent(), nullptr);
  BatchListRemove();  // nothing to remove

  for (const char* n : {"a", "b", "c", "a"}) {
    BatchEntry e = Entry(n);
    BatchListAppend(e);
    e.name = "changed";  // the list keeps its own copy
    EXPECT_EQ(CurrentName(), n);
  }
  EXPECT_EQ(BatchListCount(), 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "a"}));

  ASSERT_TRUE(BatchListFirst());
  EXPECT_FALSE(BatchListPrevious());
  EXPECT_EQ(CurrentName(), "a");
  ASSERT_TRUE(BatchListNext());
  ASSERT_TRUE(BatchListNext());
  EXPECT_EQ(CurrentName(), "c");
  ASSERT_TRUE(BatchListNext());
  EXPECT_FALSE(BatchListNext());
  EXPECT_EQ(CurrentName(), "a");

  // Removing moves to the entry before; removing the first leaves the new first.
  ASSERT_TRUE(BatchListPrevious());
  BatchListRemove();
  EXPECT_EQ(CurrentName(), "b");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "a"}));
  BatchListFirst();
  BatchListRemove();
  EXPECT_EQ(CurrentName(), "b");
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));

  BatchListClear();
  EXPECT_EQ(BatchListCount(), 0);
  EXPECT_EQ(BatchListCurrent(), nullptr);
}

TEST_F(BatchListTest, AppendingAPathTakesItsSizeAndTheRate) {
  TempDir dir;
  WriteFileBytes(dir.File("f.bin"), std::string(5000, 'x'));
  gConfig.Line.Speed = 9600;
  BatchListAppendPath(dir.File("f.bin"));
  BatchListAppendPath(dir.File("gone.bin"));
  ASSERT_EQ(BatchListCount(), 2);
  EXPECT_EQ(gBatchList.entries[0].size, 5000);
  EXPECT_EQ(gBatchList.entries[0].rate, 960);
  EXPECT_EQ(gBatchList.entries[1].size, 0);
  EXPECT_EQ(gBatchList.entries[1].name, dir.File("gone.bin"));
}

TEST_F(BatchListTest, UploadTextQuotesEveryNameAndSplitsBackIntoTheSameNames) {
  struct Case {
    const char* label;
    std::vector<std::string> names;
    const char* text;
  };
  const Case cases[] = {
      {"empty list", {}, " "},
      {"two names", {"/u/a.txt", "/u/b.txt"}, "\"/u/a.txt\" \"/u/b.txt\" "},
      {"a blank in a name", {"/u/my file.txt", "/u/other.txt"}, "\"/u/my file.txt\" \"/u/other.txt\" "},
      {"quotes in names", {"/u/a\"b.txt", "/u/\"x\" \"y\"", "/u/end\""},
       "\"/u/a\"\"b.txt\" \"/u/\"\"x\"\" \"\"y\"\"\" \"/u/end\"\"\" "},
      {"the same file twice", {"/u/a.txt", "/u/a.txt"}, "\"/u/a.txt\" \"/u/a.txt\" "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BatchListClear();
    for (const std::string& n : c.names) BatchListAppend(Entry(n));
    std::string text;
    EXPECT_EQ(BatchListText(&text, kBatchTextLimit), 0);
    EXPECT_EQ(text, c.text);
    // The Zmodem upload loop and the navigator reader both get the names back whole.
    EXPECT_EQ(SplitFileList(text), c.names);
    std::vector<std::string> words;
    std::string word;
    size_t position = 0;
    while (NextListWord(text, &word, &position)) words.push_back(word);
    EXPECT_EQ(words, c.names);
  }
}

TEST_F(BatchListTest, UploadTextLeavesOutWholeNamesBeyondTheLimit) {
  // 300 names of 40 characters: each takes 43 characters with its quotes and
  // blank, so 190 fit into 8,191 and 110 are left out.
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/upload/directory/long-file-name-%07d", i);
    names.push_back(name);
    BatchListAppend(Entry(name));
  }
  ASSERT_EQ(names[0].size(), 40u);
  std::string text;
  EXPECT_EQ(BatchListText(&text, kBatchTextLimit), 110);
  EXPECT_LE(text.size(), 8191u);
  EXPECT_EQ(text.back(), ' ');
  EXPECT_EQ(SplitFileList(text), std::vector<std::string>(names.begin(), names.begin() + 190));

  // A text that fits exactly is kept whole; one character less of room
  // leaves the last name out instead of cutting it.
  BatchListClear();
  BatchListAppend(Entry("/u/first"));
  BatchListAppend(Entry("/u/second"));
  const std::string whole = "\"/u/first\" \"/u/second\" ";
  const int exact = static_cast<int>(whole.size());
  EXPECT_EQ(BatchListText(&text, exact), 0);
  EXPECT_EQ(text, whole);
  EXPECT_EQ(BatchListText(&text, exact - 1), 1);
  EXPECT_EQ(text, "\"/u/first\" ");
  EXPECT_EQ(BatchListText(&text, 5), 2);
  EXPECT_EQ(text, " ");
}

TEST_F(BatchListTest, NextListWordReadsTheNavigatorResult) {
  struct Case {
    const char* label;
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"three files", "\"/d/a.txt\" \"/d/my file.txt\" \"/d/c\" ", {"/d/a.txt", "/d/my file.txt", "/d/c"}},
      {"empty", "", {}},
      {"only blanks", "   ", {}},
      {"bare words", "one two ", {"one", "two"}},
      {"a last word without an end is not returned", "\"/d/a\" /d/b", {"/d/a"}},
      {"an unclosed quote is not returned", "\"/d/a\" \"/d/b", {"/d/a"}},
      {"a quote inside a name as the navigator writes it", "\"/d/q\"uote.bin\" \"/d/\"x\"y\" ",
       {"/d/q\"uote.bin", "/d/\"x\"y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> words;
    std::string word;
    size_t position = 0;
    while (NextListWord(c.text, &word, &position)) words.push_back(word);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(position, std::string(c.text).size());
  }
}

TEST_F(BatchListTest, TimeEstimateAtNineTenthsOfTheRate) {
  struct Case {
    int64_t size;
    int32_t rate;
    int64_t minutes;
    int seconds;
  };
  const Case cases[] = {
      {100000, 240, 7, 42},     // 100,000 / 216 = 462 s
      {0, 240, 0, 0},           // empty file
      {1000000, 960, 19, 17},   // 1,000,000 / 864 = 1157 s
      {215, 240, 0, 0},         // under a second
      {5000000000, 11520, 8037, 33},  // over 4 GB: 5e9 / 10368 = 482,253 s
      {100000, 0, 0, 0},        // a speed below 10 gives no estimate
      {100, 1, 1, 40},          // rate 1: 1 character a second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes at " << c.rate);
    BatchTime t = BatchEntryTime(Entry("x", c.size, c.rate));
    EXPECT_EQ(t.minutes, c.minutes);
    EXPECT_EQ(t.seconds, c.seconds);
  }
}

// Panel rows are display rows 3 to 24 at columns 46 to 79.
std::string PanelRow(int panelRow) { return DisplayRowText(panelRow + 1).substr(45, 34); }

TEST_F(BatchListTest, PanelShowsTheLastThirteenEntriesAndTotalsOfAll) {
  // Entry 1 is 2,048,000 bytes (2,000 K, 158:01 at 216 cps); entries 2 to 14
  // are REPORTnn.TXT of 100,000 bytes (97 K, 7:42 each).
  BatchListAppend(Entry("/u/first.bin", 2048000));
  for (int i = 2; i <= 14; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/u/REPORT%02d.TXT", i);
    BatchListAppend(Entry(name, 100000));
  }
  BatchListPanel(14);
  EXPECT_EQ(PanelRow(1), std::string(34, '\xDC'));
  EXPECT_EQ(PanelRow(2), "            File List             ");
  EXPECT_EQ(PanelRow(3), std::string(34, '\xDF'));
  EXPECT_EQ(PanelRow(4), " REPORT02.TXT \xDD     97K  7:42 min ");
  EXPECT_EQ(PanelRow(16), " REPORT14.TXT \xDD     97K  7:42 min ");
  EXPECT_EQ(PanelRow(17), " START UPLOAD \xDD                   ");
  EXPECT_EQ(PanelRow(18), std::string(34, '\xC4'));
  // 2,000 + 13 x 97 = 3,261 K; 9481 + 13 x 462 = 15,487 s = 258:07.
  EXPECT_EQ(PanelRow(19), " Total        3,261K   258:07 min ");
  EXPECT_EQ(PanelRow(20), std::string(34, '\xDC'));

  const ColorsBlock& c = gConfig.Colors;
  EXPECT_EQ(AttrAt(46, 6), Attr(c.MenuFg, c.MenuBg));            // name
  EXPECT_EQ(AttrAt(60, 6), Attr(c.MenuSecondaryFg, c.MenuBg));   // half block
  EXPECT_EQ(AttrAt(68, 6), Attr(c.MenuSecondaryFg, c.MenuBg));   // "K"
  EXPECT_EQ(AttrAt(46, 4), Attr(c.MenuSecondaryFg, c.MenuHighlightBg));
  EXPECT_EQ(AttrAt(46, 3), Attr(c.MenuBorderFg, c.TerminalBg));

  // An empty list blanks the panel's 21 rows in the terminal colours.
  BatchListClear();
  BatchListPanel(0);
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(PanelRow(row), std::string(34, ' ')) << row;
  EXPECT_EQ(AttrAt(46, 5), Attr(c.TerminalFg, c.TerminalBg));
}

TEST_F(BatchListTest, PanelNameColumn) {
  struct Case {
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"/u/REPORT.TXT", " REPORT  .TXT"},
      {"/u/a.c", " a       .c   "},
      {"/u/abcdefghijkl.txt", " abcdefghijkl"},
      {"/u/averyveryverylongname.c", " averyveryver"},
      {"/u/noext", " noext       "},
      {"/u/d.ir/archive.tar.gz", " archive.tar "},
      {"/u/empty", " empty       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BatchListClear();
    BatchListAppend(Entry(c.path, 0));
    BatchListPanel(1);
    std::string row = PanelRow(4);
    EXPECT_EQ(row.substr(0, row.find('\xDD') - 1), std::string(c.shown).substr(0, 13));
    EXPECT_EQ(row.substr(13), " \xDD      0K  0:00 min ");
  }
}

class BatchScreenTest : public BatchListTest {
 protected:
  void SetUp() override {
    BatchListTest::SetUp();
    TreeFree();
    gNavigator.drives = {dir.path()};
    CONFIG_SET_TEXT(gConfig.Options.UploadDir, dir.path().c_str());
    for (int i = 1; i <= 7; ++i) WriteFileBytes(dir.File("f" + std::to_string(i) + ".dat"), std::string(i * 1024, 'x'));
    WriteFileBytes(dir.File("other.txt"), "o");
    WriteFileBytes(dir.File(".hidden.dat"), "h");
    std::filesystem::create_directories(dir.File("sub.dat"));
    WriteFileBytes(dir.File("nav file.bin"), std::string(3000, 'n'));
    WriteFileBytes(dir.File("f[12].dat"), "b");
  }
  void TearDown() override {
    TreeFree();
    gNavigator.drives = {"/"};
    CONFIG_SET_TEXT(gConfig.Options.UploadDir, "");
    BatchListTest::TearDown();
  }
  std::vector<std::string> SortedNames() {
    std::vector<std::string> n = Names();
    std::sort(n.begin(), n.end());
    return n;
  }
  TempDir dir;
};

TEST_F(BatchScreenTest, WildcardAddsEveryMatchingPlainFileAndEnterOnTheDirectoryStarts) {
  StartRecording();
  Type("f?.dat");
  Push({Enter, Enter});
  EXPECT_EQ(BatchScreen(), 1);
  std::vector<std::string> expected;
  for (int i = 1; i <= 7; ++i) expected.push_back(dir.File("f" + std::to_string(i) + ".dat"));
  EXPECT_EQ(SortedNames(), expected);
  // The box, and the panel with the totals of the seven files (28 K).
  std::vector<std::string> seen = FirstSeen(" Total           28K     2:09 min ");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[3].substr(2, 40), "             Send Batch                 ");
  EXPECT_EQ(seen[6].substr(2, 40), "    Type filename and path below        ");
  EXPECT_EQ(seen[10].substr(2, 40), "  ENTER  New file / Start upload        ");
  // The field falls back to the directory, ending in '/'.
  EXPECT_FALSE(FirstSeen("  >" + dir.path() + "/ ").empty());
  // The screen is restored.
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(r), "") << r;
}

TEST_F(BatchScreenTest, WhatEnterAddsAndLeavingWithoutStarting) {
  struct Case {
    const char* label;
    std::string typed;
    std::vector<uint16_t> keys;
    int count;
  };
  const Case cases[] = {
      {"escape at once", "", {Esc}, 0},
      {"escape after adding", "f1.dat", {Enter, Esc}, 1},
      {"F2 then Enter on the empty list", "f1.dat", {Enter, F2, Enter}, 0},
      {"F2 then Escape", "f1.dat", {Enter, F2, Esc}, 0},
      {"a pattern that matches nothing", "nothing*", {Enter, Enter}, 0},
      {"hidden files and directories do not match", "*.dat", {Enter, Esc}, 8},
      {"a question mark stands for one character", "f?.dat", {Enter, Esc}, 7},
      {"brackets are part of the name", "f[12].dat", {Enter, Esc}, 1},
      {"a typed hidden name is found", ".hidden.dat", {Enter, Esc}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeyboardFlush();
    Type(c.typed);
    for (uint16_t k : c.keys) KeyboardPush(k);
    EXPECT_EQ(BatchScreen(), 0);
    EXPECT_EQ(BatchListCount(), c.count);
  }
}

TEST_F(BatchScreenTest, ThreeTypedFilesAndOneFromTheNavigatorInOrder) {
  // Names typed after the upload directory the field starts with.
  Type("f2.dat");
  Push({Enter});
  Type("f2.dat");  // the same file twice is listed twice
  Push({Enter});
  Type("other.txt");
  // F3: the navigator starts in the field's directory; 'n' selects
  // "nav file.bin", Space marks it, Enter returns it.
  Push({Enter, F3, 'n', Space, Enter, Enter});
  EXPECT_EQ(BatchScreen(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{dir.File("f2.dat"), dir.File("f2.dat"), dir.File("other.txt"),
                                               dir.File("nav file.bin")}));
  EXPECT_EQ(gBatchList.entries[3].size, 3000);
  std::string text;
  EXPECT_EQ(BatchListText(&text, kBatchTextLimit), 0);
  EXPECT_EQ(SplitFileList(text), Names());
}

}  // namespace
