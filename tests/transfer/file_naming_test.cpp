// Received file names: the plain name kept inside the download directory,
// the FAT squeeze and the duplicate-renaming pattern.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "transfer/file_naming.h"

namespace {

// Each sent name keeps only what follows its last slash, backslash or colon, so "a/b\\c:d" keeps
// "d"; a remainder that is empty, "." or ".." becomes "unnamed", as "dir/" and "dir/.." show.
TEST(FileNaming, ReceivedNamesLoseEveryDirectoryPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"report.txt", "report.txt"},     {"../../etc/x", "x"},       {"/etc/passwd", "passwd"},
      {"C:\\DOS\\GAME.EXE", "GAME.EXE"}, {"D:file.txt", "file.txt"}, {"a/b\\c:d", "d"},
      {"..", "unnamed"},                {".", "unnamed"},           {"", "unnamed"},
      {"dir/..", "unnamed"},            {"dir/", "unnamed"},        {"with blank", "with blank"},
  };
  for (const auto& [sent, kept] : cases) EXPECT_EQ(ZReceivedFileName(sent), kept) << sent;
}

// Blanks become underscores ("my file.text" gives "my_file.tex"), and only the first dot's
// extension survives ("a.b.c.d.e" gives "a.b.c").
TEST(FileNaming, FatSqueeze) {
  const std::pair<const char*, const char*> cases[] = {
      {"LONGFILENAME.TXT", "LONGFILE.AME"}, {"my file.text", "my_file.tex"}, {"SHORT.C", "SHORT.C"},
      {"NODOTSATALL", "NODOTSAT.LL"},      {"a.b.c.d.e", "a.b.c"},          {"12345678", "12345678"},
  };
  for (const auto& [name, squeezed] : cases) EXPECT_EQ(FatSqueezeName(name), squeezed) << name;
}

// A file already holding the probe's name is found empty after the second probe, and a directory
// that does not exist gives false.
TEST(FileNaming, LongNamesProbeLeavesNothingBehind) {
  TempDir dir;
  EXPECT_TRUE(LongNamesAllowed(dir.path() + "/"));
  WriteFileBytes(dir.File("Q S8715983271589"), "left over");
  EXPECT_TRUE(LongNamesAllowed(dir.path() + "/"));
  EXPECT_EQ(ReadFileBytes(dir.File("Q S8715983271589")), "");
  EXPECT_FALSE(LongNamesAllowed(dir.path() + "/missing/"));
}

TEST(FileNaming, RenamePatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    std::vector<std::string> names;  // successive attempts
  };
  const Case cases[] = {
      {"%f.%1e%n", "REPORT.TXT", {"REPORT.T1", "REPORT.T2", "REPORT.T3"}},
      {"%f.%1e%n", "NAME", {"NAME.1", "NAME.2"}},
      {"%w%%%2n", "a.b", {"a.b%1", "a.b%2"}},
      {"%3f_%e%x", "longname.tar.gz", {"lon_tar.gz", "lon_tar.gz"}},
      {"%f", "plain", {"plain", "plain"}},
  };
  // Each case starts its counter at 1, and RenameByPattern advances it through the pointer from
  // one attempt to the next.
  for (const Case& c : cases) {
    int counter = 1;
    for (const std::string& expected : c.names)
      EXPECT_EQ(RenameByPattern(c.pattern, c.name, &counter), expected) << c.pattern << " " << c.name;
  }
  // The third call still gives "999", so the count never goes past 999.
  int counter = 998;
  EXPECT_EQ(RenameByPattern("%n", "x", &counter), "998");
  EXPECT_EQ(RenameByPattern("%n", "x", &counter), "999");
  EXPECT_EQ(RenameByPattern("%n", "x", &counter), "999");
}

}  // namespace
