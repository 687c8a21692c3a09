// The file navigator: the size column, the file list order, path
// normalisation, what the keys choose in the file list and in tree mode, the
// drawn panels, and leaving while the tree is still being built.
#include "screen/navigator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "screen/dir_tree.h"
#include "support/temp_dir.h"
#include "widget_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace keys;

constexpr uint16_t Space = 0x3920, Tab = 0x0F09;

class NavigatorTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    TreeFree();
    // The temporary directory is the drive, so walks stay inside it.
    gNavigator.drives = {dir.path()};
  }
  void TearDown() override {
    TreeFree();
    gNavigator.drives = {"/"};
    WidgetTest::TearDown();
  }

  std::string Quoted(const std::string& relative) const { return "\"" + dir.path() + "/" + relative + "\" "; }

  // Runs the navigator on keys pushed beforehand.
  int Run(std::initializer_list<uint16_t> keys, int flags, std::string* path, std::string* result) {
    Push(keys);
    return Navigate(*path, flags, *result, MenuColorsFromConfig());
  }

  TempDir dir;
};

// A directory with a subdirectory and three files of 500, 3000 and 1 MB bytes:
// the list is "..", "sub", "a.txt", "b.txt", "c.txt".
class NavigatorFilesTest : public NavigatorTest {
 protected:
  void SetUp() override {
    NavigatorTest::SetUp();
    fs::create_directories(dir.File("sub"));
    WriteFileBytes(dir.File("sub/inner.txt"), "x");
    WriteFileBytes(dir.File("c.txt"), std::string(1 << 20, 'c'));
    WriteFileBytes(dir.File("a.txt"), std::string(500, 'a'));
    WriteFileBytes(dir.File("b.txt"), std::string(3000, 'b'));
  }
};

// Waits up to five seconds for cond; the display is read from another
// thread than the navigator's.
bool WaitFor(const std::function<bool()>& cond) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    usleep(2000);
  }
  return true;
}

std::string Cells(int column, int row, int width) { return DisplayRowText(row - 1).substr(column - 1, width); }

TEST(NavSizeText, KilobyteColumn) {
  struct Case {
    int64_t size;
    int32_t attribute;
    const char* text;
  } cases[] = {
      {0, 0, "<  1k"},    {500, 0, "<  1k"},     {1023, 0, "<  1k"},      {1024, 0, "   1k"},
      {3000, 0, "   2k"}, {1 << 20, 0, "1024k"}, {20 << 20, 0, "20480k"}, {0, kNavDirectoryAttribute, "<DIR>"}};
  for (const Case& c : cases) {
    NavFileEntry e{};
    e.size = c.size;
    e.attribute = c.attribute;
    EXPECT_EQ(NavSizeText(e), c.text) << c.size;
  }
}

TEST_F(NavigatorFilesTest, ListHasParentThenDirectoriesThenFilesByName) {
  fs::create_directories(dir.File("zdir"));
  WriteFileBytes(dir.File("B.txt"), "");
  NavFileList list;
  NavReadList(dir.path() + "/", &list);
  std::vector<std::string> names;
  for (const NavFileEntry& e : list.entries) names.push_back(e.name);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[0], "..");
  // Directories come in the file system's order.
  EXPECT_TRUE((names[1] == "sub" && names[2] == "zdir") || (names[1] == "zdir" && names[2] == "sub"));
  EXPECT_EQ(list.firstFile, 3);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()),
            (std::vector<std::string>{"B.txt", "a.txt", "b.txt", "c.txt"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.entries[i].attribute, kNavDirectoryAttribute);
  EXPECT_EQ(list.entries[4].size, 500);
  EXPECT_EQ(list.entries[6].size, 1 << 20);
}

TEST_F(NavigatorFilesTest, UnreadableDirectoryListsOnlyTheParent) {
  NavFileList list;
  NavReadList(dir.path() + "/missing/", &list);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_STREQ(list.entries[0].name, "..");
}

TEST_F(NavigatorFilesTest, PathsBecomeFullDirectoryPathsEndingInSlash) {
  ScopedChdir in(dir.path());
  const std::string d = dir.path();
  struct Case {
    std::string in, out;
  } cases[] = {
      {d, d + "/"},
      {d + "/", d + "/"},
      {d + "/sub/inner.txt", d + "/sub/"},     // a file name is dropped
      {d + "/sub/nothing/here", d + "/sub/"},  // so are names that do not exist
      {d + "//sub/./../sub", d + "/sub/"},
      {"sub", d + "/sub/"},  // relative to the current directory
      {"", d + "/"},
      {"/", "/"},
      {"/..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(NavNormalizePath(c.in), c.out) << c.in;
}

TEST_F(NavigatorFilesTest, KeysInTheFileListChooseFiles) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    int flags;
    std::string result;  // relative names, quoted by the test
  } cases[] = {
      {"enter on a file", {Down, Down, Enter}, 1, "a.txt"},
      {"letter jumps to a file", {'b', Enter}, 1, "b.txt"},
      {"upper case letter too", {'C', Enter}, 1, "c.txt"},
      {"letter of no file stays", {'z', Down, Down, Enter}, 1, "a.txt"},
      {"end and up", {End, Up, Enter}, 1, "b.txt"},
      {"right moves a column, clamped", {Right, Enter}, 1, "c.txt"},
      {"into a directory", {Down, Enter, Down, Enter}, 1, "sub/inner.txt"},
      {"into a directory and back", {Down, Enter, Enter, 'c', Enter}, 1, "c.txt"},
      {"three marked", {'a', Space, Space, Space, Enter}, 3, "a.txt|b.txt|c.txt"},
      {"marks on and off", {'a', Space, Space, Up, Space, Enter}, 3, "a.txt"},
      {"space does not mark directories", {Down, Space, Space, Enter}, 3, "a.txt"},
      {"space without the mark flag", {'a', Space, Enter}, 1, "a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardFlush();
    for (uint16_t k : c.keys) KeyboardPush(k);
    std::string path = dir.path(), result;
    ASSERT_EQ(Navigate(path, c.flags, result, MenuColorsFromConfig()), 0);
    std::string expected;
    for (size_t start = 0; start <= std::string(c.result).size();) {
      size_t bar = std::string(c.result).find('|', start);
      if (bar == std::string::npos) bar = std::string(c.result).size();
      expected += Quoted(std::string(c.result).substr(start, bar - start));
      start = bar + 1;
    }
    EXPECT_EQ(result, expected);
    // path becomes the directory the file was chosen in.
    EXPECT_EQ(result.substr(1, path.size()), path);
    EXPECT_EQ(path.back(), '/');
  }
}

TEST_F(NavigatorFilesTest, EscapeReturnsNothingAndRestoresTheScreen) {
  DisplayFillCells(10, 40, 'Q', 0x1E, 10);
  std::string path = dir.File("sub"), result = "old";
  EXPECT_EQ(Run({Down, Down, Space, Esc}, 3, &path, &result), -1);
  EXPECT_EQ(result, "");
  EXPECT_EQ(path, dir.File("sub"));
  EXPECT_EQ(Cells(41, 11, 10), "QQQQQQQQQQ");
  EXPECT_EQ(AttrAt(41, 11), 0x1E);
  EXPECT_EQ(Row(25), "");
  EXPECT_FALSE(gDirTree.thread.joinable());
}

TEST_F(NavigatorFilesTest, EnterOnFileWithoutChooseFlagDoesNotEnd) {
  std::string path = dir.path(), result;
  EXPECT_EQ(Run({Down, Down, Enter, Esc}, 2, &path, &result), -1);
  EXPECT_EQ(result, "");
}

// Tree mode: a, b, b/c under the drive; the selection starts at the
// directory given and Enter returns the selected one.
TEST_F(NavigatorTest, TreeModeReturnsTheChosenDirectory) {
  fs::create_directories(dir.File("a"));
  fs::create_directories(dir.File("b/c"));
  const std::string d = dir.path();
  struct Case {
    const char* name;
    std::string start;
    std::vector<uint16_t> keys;
    std::string chosen;
  } cases[] = {
      {"enter at once", d + "/a", {Enter}, d + "/a/"},
      {"down", d + "/a", {Down, Enter}, d + "/b/"},
      {"down twice", d + "/a", {Down, Down, Enter}, d + "/b/c/"},
      {"up to the root", d + "/a", {Up, Enter}, d + "/"},
      {"home and end", d + "/b", {Home, End, Enter}, d + "/b/c/"},
      {"page down clamps", d, {PgDn, Enter}, d + "/b/c/"},
      {"tab stays in the tree", d, {Tab, Down, Enter}, d + "/a/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardFlush();
    for (uint16_t k : c.keys) KeyboardPush(k);
    std::string path = c.start, result;
    ASSERT_EQ(Navigate(path, kNavTreeMode, result, MenuColorsFromConfig()), 0);
    EXPECT_EQ(path, c.chosen);
    EXPECT_EQ(result, "");
  }
}

// Escape pressed at once while a walk of 1000 directories runs: the walk is
// stopped and joined, and the next call builds the tree anew.
TEST_F(NavigatorTest, EscapeWhileTheTreeIsBuiltStopsTheWalk) {
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 99; ++j) {
      char name[32];
      std::snprintf(name, sizeof name, "d%d/s%02d", i, j);
      fs::create_directories(dir.File(name));
    }
  std::string path = dir.path(), result;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({Esc}, kNavTreeMode, &path, &result), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(gDirTree.thread.joinable());
  // Either the walk was stopped and its tree dropped, or it had finished.
  if (!gDirTree.ready.load()) {
    EXPECT_EQ(gDirTree.count.load(), 1);
    EXPECT_TRUE(gDirTree.drive.empty());
  } else {
    EXPECT_EQ(gDirTree.count.load(), kTreeMaxEntries);
  }

  // The tree keys wait for the new walk; End selects its last entry.
  EXPECT_EQ(Run({End, Enter}, kNavTreeMode, &path, &result), 0);
  EXPECT_EQ(path, dir.path() + "/d3/s97/");
  EXPECT_TRUE(gDirTree.ready.load());
}

// Runs the navigator on its own thread so a test can look at the screen
// while it runs.
class LiveNavigator {
 public:
  LiveNavigator(std::string path, int flags) : path_(std::move(path)) {
    thread_ = std::thread([this, flags] { rc_ = Navigate(path_, flags, result_, MenuColorsFromConfig()); });
  }
  ~LiveNavigator() { Stop(); }
  int Stop() {
    if (thread_.joinable()) {
      KeyboardPush(Esc);
      thread_.join();
    }
    return rc_;
  }
  // Waits for the navigator to end by itself.
  int Join() {
    thread_.join();
    return rc_;
  }
  const std::string& result() const { return result_; }

 private:
  std::string path_, result_;
  int rc_ = 99;
  std::thread thread_;
};

TEST_F(NavigatorFilesTest, PanelsShowTheTreeTheListAndTheStatusRow) {
  fs::create_directories(dir.File("sub/x"));
  fs::create_directories(dir.File("tmp"));
  LiveNavigator nav(dir.path() + "/sub", 3);
  // Entries: the root, sub, x, tmp; the selection is sub.  The scroll bar's
  // last cell is drawn after the rows.
  ASSERT_TRUE(WaitFor([] { return Cells(1, 8, 5) == "\xB3 \xC0 x" && Cells(27, 18, 1) == "\x1F"; })) << Row(8);
  EXPECT_EQ(Cells(1, 5, 28), std::string(27, '\xDF') + '\xDB');
  EXPECT_EQ(Row(6).substr(0, dir.path().size()), dir.path());
  EXPECT_EQ(Cells(1, 7, 28), "\xC3 sub" + std::string(21, ' ') + "\xB0\xDE");
  EXPECT_EQ(Cells(1, 9, 25), "\xC0 tmp" + std::string(20, ' '));
  EXPECT_EQ(Cells(1, 19, 28), std::string(27, '\xDC') + '\xDB');
  EXPECT_EQ(AttrAt(3, 7), Attr(gConfig.Colors.MenuHighlightFg, gConfig.Colors.MenuHighlightBg));
  // The scroll bar: four entries, the second selected.
  EXPECT_EQ(Cells(27, 6, 1) + Cells(27, 7, 1) + Cells(27, 10, 1) + Cells(27, 18, 1), "\x1E\xB0\xDB\x1F");

  // The list of sub: "..", "x", "inner.txt"; the tree is dimmed while the list
  // has the focus.
  ASSERT_TRUE(WaitFor([] { return Cells(30, 9, 24) == " inner.txt         <  1k"; })) << Row(9);
  EXPECT_EQ(Cells(30, 7, 24), " ..                <DIR>");
  EXPECT_EQ(Cells(30, 8, 24), " x                 <DIR>");
  EXPECT_EQ(AttrAt(5, 9), Attr(8, gConfig.Colors.MenuBg));
  EXPECT_EQ(Row(25),
            "\xB1 Navigator \xB1 ARROWS \xB1 [ENTER] Select \xB1 [SPACE] Mark \xB1 [TAB] Tree   "
            "\xB1 ESC=Exit \xB1");

  // Tab gives the tree the focus.
  KeyboardPush(Tab);
  ASSERT_TRUE(WaitFor([] { return Row(25).find("[TAB] Files") != std::string::npos; })) << Row(25);
  EXPECT_EQ(Row(25),
            "\xB1 Navigator \xB1 ARROWS \xB1 [ENTER] Select path \xB1 [D]rive \xB1 [TAB] Files  "
            "\xB1 ESC=Exit \xB1");
  EXPECT_EQ(AttrAt(31, 9), Attr(8, gConfig.Colors.MenuBg));
  EXPECT_EQ(nav.Stop(), -1);
}

TEST_F(NavigatorTest, MarksAndTheMoreArrowInALongList) {
  for (int i = 0; i < 25; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d", i);
    WriteFileBytes(dir.File(name), "");
  }
  // ".." and 25 files: 22 show, f21 at the bottom of the second column.
  Push({Down, Space});
  LiveNavigator nav(dir.path(), 3);
  // The "more" arrow is drawn after the entries.
  ASSERT_TRUE(WaitFor([] { return Cells(56, 18, 1) == "\x10"; })) << Row(18);
  EXPECT_EQ(Cells(30, 8, 4),
            "\x10"
            "f00");
  EXPECT_EQ(Cells(56, 17, 4), " f20");
  // End scrolls by a column: f10 .. f24 show and nothing follows.
  KeyboardPush(End);
  ASSERT_TRUE(WaitFor([] { return Cells(56, 18, 1) == " "; })) << Row(18);
  EXPECT_EQ(Cells(30, 7, 4), " f10");
  EXPECT_EQ(Cells(56, 10, 4), " f24");
  EXPECT_EQ(Cells(56, 11, 24), std::string(24, ' '));
  EXPECT_EQ(nav.Stop(), -1);
}

// UTF-8 names show as code page 437 glyphs ('?' when there is none); the
// result keeps the name's own bytes.
TEST_F(NavigatorTest, NamesShowAsGlyphsAndReturnAsTheyAre) {
  WriteFileBytes(dir.File("caf\xC3\xA9"), "");
  WriteFileBytes(dir.File("\xE6\x97\xA5.txt"), "");
  WriteFileBytes(dir.File("raw\xFF"), "");
  LiveNavigator nav(dir.path(), 1);
  ASSERT_TRUE(WaitFor([] { return Cells(30, 10, 7) == " ?.txt "; })) << Row(10);
  EXPECT_EQ(Cells(30, 8, 6), " caf\x82 ");
  EXPECT_EQ(Cells(30, 9, 6), " raw\xFF ");
  Push({Down, Enter});
  EXPECT_EQ(nav.Join(), 0);
  EXPECT_EQ(nav.result(), Quoted("caf\xC3\xA9"));
}

// ".." in "/" stays in "/": the one drive is the file system's root here (its
// walk is stopped by the Escape that ends the test).
TEST_F(NavigatorTest, ParentOfTheRootIsTheRoot) {
  gNavigator.drives = {"/"};
  // Down after the two Enters draws the list with its second entry selected.
  Push({Enter, Enter, Down});
  LiveNavigator nav("/", 1);
  uint8_t high = Attr(gConfig.Colors.MenuHighlightFg, gConfig.Colors.MenuHighlightBg);
  ASSERT_TRUE(WaitFor([&] { return AttrAt(31, 8) == high; })) << Row(8);
  EXPECT_EQ(Cells(30, 5, 2), "/ ");
  EXPECT_EQ(Cells(30, 7, 24), " ..                <DIR>");
  EXPECT_NE(Cells(30, 8, 24), std::string(24, ' '));
  EXPECT_EQ(nav.Stop(), -1);
}

}  // namespace

namespace {

// Two drives: the temporary directory and a second one holding "x".
class DriveTest : public NavigatorTest {
 protected:
  void SetUp() override {
    NavigatorTest::SetUp();
    fs::create_directories(other.File("x"));
    fs::create_directories(dir.File("sub"));
    gNavigator.drives = {dir.path(), other.path()};
  }
  TempDir other;
};

TEST_F(DriveTest, MenuListsTheDrivesAndMakesTheChosenRootCurrent) {
  ScopedChdir in(dir.File("sub"));
  int rc = 99;
  std::thread menu([&] { rc = DriveMenu(); });
  // The current drive is preselected.
  uint8_t high = Attr(gConfig.Colors.MenuHighlightFg, gConfig.Colors.MenuHighlightBg);
  // The help line is drawn after the items.
  EXPECT_TRUE(WaitFor([] { return Cells(3, 25, 5) == "Arrow"; })) << Row(25);
  EXPECT_EQ(Cells(2, 7, 5 + other.path().size()), "   <" + other.path() + ">");
  EXPECT_EQ(Cells(2, 6, 5 + dir.path().size()), "   <" + dir.path() + ">");
  EXPECT_EQ(AttrAt(2, 6), high);
  EXPECT_EQ(Cells(1, 25, 79),
            "\xB1 Arrows=move \xB1 Enter=Select drive" + std::string(29, ' ') + "\xB1 ESC to abort \xB1");
  Push({Down, Enter});
  menu.join();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(fs::current_path().string(), other.path());

  Push({Up, Esc});
  EXPECT_EQ(DriveMenu(), -1);
  EXPECT_EQ(fs::current_path().string(), other.path());
}

// D in the tree switches the navigator to the chosen drive; the current
// directory is put back when the navigator ends.
TEST_F(DriveTest, DriveKeySwitchesTheTreeToTheChosenDrive) {
  std::string home = fs::current_path().string();
  std::string path = dir.File("sub"), result;
  EXPECT_EQ(Run({'d', End, Enter, Down, Enter}, kNavTreeMode, &path, &result), 0);
  EXPECT_EQ(path, other.path() + "/x/");
  EXPECT_EQ(gDirTree.drive, other.path());
  EXPECT_EQ(fs::current_path().string(), home);
}

}  // namespace
