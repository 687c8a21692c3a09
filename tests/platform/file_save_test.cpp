// The crash-safe whole-file save, and where the program's own files are found.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_names.h"
#include "platform/file_save.h"
#include "support/temp_dir.h"

namespace {

int EntryCount(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

TEST(FileSaveWhole, ReplacesTheFileAndKeepsItsPermissions) {
  TempDir dir;
  std::string path = dir.File("KR.MAC");
  ASSERT_EQ(FileSaveWhole(path, std::string("first")), 0);
  EXPECT_EQ(ReadFileBytes(path), "first");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(FileSaveWhole(path, std::string("second, longer")), 0);
  EXPECT_EQ(ReadFileBytes(path), "second, longer");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(EntryCount(dir.path()), 1);  // no temporary file left
}

// Each failure leaves the old file as it was and no temporary file behind.
TEST(FileSaveWhole, FailureLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.File("KR.CFG");
  WriteFileBytes(path, "old");

  // The target is a directory: the rename cannot take its place.
  std::string asDir = dir.File("VT102.EMU");
  ASSERT_EQ(mkdir(asDir.c_str(), 0700), 0);
  EXPECT_EQ(FileSaveWhole(asDir, std::string("x")), -1);

  // A directory that does not exist.
  EXPECT_EQ(FileSaveWhole(dir.File("missing/KR.CFG"), std::string("x")), -1);
  EXPECT_EQ(errno, ENOENT);

  // A read-only file is not replaced (the user made it so), unless the
  // process may write anything anyway.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (access(path.c_str(), W_OK) != 0) {
    EXPECT_EQ(FileSaveWhole(path, std::string("new")), -1);
    EXPECT_EQ(errno, EACCES);
  }
  chmod(path.c_str(), 0644);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(EntryCount(dir.path()), 2);  // KR.CFG and the VT102.EMU directory
}

// The program's own files are found in the directory it started in, not in
// whatever directory is current later.
TEST(OwnFiles, FoundInTheStartDirectoryAfterTheCurrentOneMoves) {
  TempDir start, elsewhere;
  WriteFileBytes(start.File("kr.cfg"), "cfg");
  ScopedChdir cd(elsewhere.path());
  OwnFilesSetDir(start.path());
  EXPECT_TRUE(FileExistsNoCase("", "KR.CFG"));
  EXPECT_EQ(FindFileNoCase("", "KR.CFG"), start.File("kr.cfg"));
  EXPECT_EQ(FindFileNoCase("", "VT102.EMU"), start.File("VT102.EMU"));
  EXPECT_EQ(FindFileNoCase("/etc", "PASSWD"), "/etc/passwd");  // absolute stays absolute
  OwnFilesSetDir("");
  EXPECT_FALSE(FileExistsNoCase("", "KR.CFG"));
  EXPECT_EQ(FindFileNoCase("", "KR.CFG"), "KR.CFG");
}

}  // namespace
