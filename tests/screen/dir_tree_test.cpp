// The directory tree: what the walk records (order, depths, skipped names,
// the entry limit), stopping a walk, and TreePath/TreeFind.
#include "screen/dir_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TempDir, and the global gDirTree is freed before and after the test, so
// no walk, tree or drive carries over from one test to the next.
class DirTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { TreeFree(); }
  void TearDown() override { TreeFree(); }

  void MakeDirs(const std::vector<std::string>& dirs) {
    for (const std::string& d : dirs) fs::create_directories(dir.File(d));
  }
  // 1000 directories: d0..d9 with s00..s98 in each.
  void MakeThousand() {
    // Ten parents with 99 children each make 1000 directories, or 1001 entries with the root,
    // which is well over kTreeMaxEntries.
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 99; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "d%d/s%02d", i, j);
        fs::create_directories(dir.File(name));
      }
  }
  // Renders the first count entries as "depth name", so a whole walk can be compared as one
  // vector.
  static std::vector<std::string> Recorded() {
    std::vector<std::string> out;
    for (int i = 0; i < gDirTree.count.load(); ++i)
      out.push_back(std::to_string(gDirTree.entries[i].depth) + " " + gDirTree.entries[i].name);
    return out;
  }
  // Polls every millisecond for up to 20 seconds and returns the last ready value, so a stalled
  // walk fails the ASSERT instead of hanging the test.
  static bool WaitReady() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gDirTree.ready.load() && std::chrono::steady_clock::now() < until) usleep(1000);
    return gDirTree.ready.load();
  }

  TempDir dir;
};

// The expected list is depth-first, with siblings in name order whatever their creation order. The
// dot directory, the symlink and the plain file are absent, and the root entry carries the full
// path at depth 0.
TEST_F(DirTreeTest, WalkRecordsDirectoriesDepthFirstSkippingDotNamesAndLinks) {
  MakeDirs({"beta/inner", "alpha/one/deep", "alpha/two", ".hidden/sub", "gamma"});
  WriteFileBytes(dir.File("alpha/file.txt"), "x");
  fs::create_directory_symlink(dir.File("alpha"), dir.File("link"));

  TreeBuild(dir.path());
  EXPECT_TRUE(gDirTree.ready.load());
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"0 " + dir.path(), "1 alpha", "2 one", "3 deep", "2 two", "1 beta",
                                                  "2 inner", "1 gamma"}));
  // total counts the seven directories below the root, one less than count.
  EXPECT_EQ(gDirTree.total, 7);
}

TEST_F(DirTreeTest, PathAndFindRoundTrip) {
  MakeDirs({"alpha/one/deep", "alpha/two", "beta/inner"});
  TreeBuild(dir.path());
  ASSERT_EQ(gDirTree.count.load(), 7);
  EXPECT_EQ(TreePath(0), dir.path() + "/");
  EXPECT_EQ(TreePath(3), dir.path() + "/alpha/one/deep/");
  EXPECT_EQ(TreePath(4), dir.path() + "/alpha/two/");
  EXPECT_EQ(TreePath(6), dir.path() + "/beta/inner/");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TreeFind(TreePath(i)), i) << TreePath(i);
  // The final '/' is optional; paths the tree does not hold give the root.
  EXPECT_EQ(TreeFind(dir.path() + "/beta"), 5);
  EXPECT_EQ(TreeFind(dir.path() + "/nowhere/"), 0);
  EXPECT_EQ(TreeFind(dir.path() + "/alpha/one/deep/x/"), 0);
}

TEST_F(DirTreeTest, TreeOfTheFileSystemRootEndsPathsInOneSlash) {
  // Entries are set by hand with the root named "/", so joined paths must not double the slash.
  gDirTree.entries[0].name = "/";
  gDirTree.entries[1] = {"usr", 1};
  gDirTree.entries[2] = {"lib", 2};
  gDirTree.count = 3;
  EXPECT_EQ(TreePath(0), "/");
  EXPECT_EQ(TreePath(2), "/usr/lib/");
  EXPECT_EQ(TreeFind("/usr/lib"), 2);
}

TEST_F(DirTreeTest, WalkStopsAtFourHundredEntriesInWalkOrder) {
  MakeThousand();
  TreeBuild(dir.path());
  EXPECT_TRUE(gDirTree.ready.load());
  EXPECT_EQ(gDirTree.count.load(), kTreeMaxEntries);
  // total is again count minus the root entry.
  EXPECT_EQ(gDirTree.total, kTreeMaxEntries - 1);
  // d0 and its 99 subdirectories take entries 1..100, d1 and d2 the next
  // two hundred; entry 301 is d3, and the last one its 98th subdirectory.
  EXPECT_EQ(TreePath(1), dir.path() + "/d0/");
  // s00 comes straight after d0, so each directory's children are recorded before its next
  // sibling.
  EXPECT_EQ(TreePath(2), dir.path() + "/d0/s00/");
  EXPECT_EQ(TreePath(301), dir.path() + "/d3/");
  EXPECT_EQ(TreePath(399), dir.path() + "/d3/s97/");
}

TEST_F(DirTreeTest, RaisedStopFlagEndsTheWalkUnfinished) {
  MakeDirs({"a/b", "c"});
  // The flag is raised before the walk, so only the root gets recorded and ready stays false. It
  // is lowered right after so later walks can run.
  gDirTree.stop = true;
  TreeBuild(dir.path());
  gDirTree.stop = false;
  EXPECT_FALSE(gDirTree.ready.load());
  EXPECT_EQ(gDirTree.count.load(), 1);
}

TEST_F(DirTreeTest, StoppingARunningWalkJoinsItAndANewStartCompletes) {
  MakeThousand();
  TreeStart(dir.path());
  TreeStop();
  // TreeStop joins the walk thread, so it is no longer joinable.
  EXPECT_FALSE(gDirTree.thread.joinable());
  // Either the walk was cut short, or it had already reached its limit.
  if (gDirTree.ready.load())
    EXPECT_EQ(gDirTree.count.load(), kTreeMaxEntries);
  else
    EXPECT_LT(gDirTree.count.load(), kTreeMaxEntries);

  TreeFree();
  // After TreeFree only the root entry remains and drive is empty, so the next TreeStart cannot
  // reuse the old tree.
  EXPECT_EQ(gDirTree.count.load(), 1);
  EXPECT_TRUE(gDirTree.drive.empty());
  TreeStart(dir.path());
  ASSERT_TRUE(WaitReady());
  EXPECT_EQ(gDirTree.count.load(), kTreeMaxEntries);
  EXPECT_EQ(gDirTree.drive, dir.path());
}

TEST_F(DirTreeTest, CompleteTreeIsReusedForTheSameDriveAndDroppedForAnother) {
  MakeDirs({"a", "b"});
  TreeStart(dir.path());
  ASSERT_TRUE(WaitReady());
  // Joining here means a joinable thread after the next TreeStart could only come from a newly
  // started walk.
  gDirTree.thread.join();
  // A new directory does not show: the finished tree is kept.
  MakeDirs({"c"});
  TreeStart(dir.path());
  EXPECT_FALSE(gDirTree.thread.joinable());
  // Three entries: the root, a and b.
  EXPECT_EQ(gDirTree.count.load(), 3);

  TempDir other;
  fs::create_directories(other.File("x"));
  // A different drive throws away the finished tree and starts a new walk.
  TreeStart(other.path());
  ASSERT_TRUE(WaitReady());
  EXPECT_EQ(TreePath(1), other.path() + "/x/");
}

}  // namespace
