// The Zmodem receiver against a hostile or unlucky far side: file
// information blocks with sizes past any number, names of 1,000 characters
// and names full of control bytes; and a disk that refuses the data (a file
// size limit, a full device).  The download ends in order every time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/signals.h"
#include "support/temp_dir.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_script.h"

namespace {

using namespace zscript;

// What a directory holds: name and content of each file.
std::map<std::string, std::string> Listing(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  return files;
}

struct HostileCase {
  const char* name;
  std::string info;    // the ZFILE subpacket (padded with NULs to 1,024 bytes)
  std::string stored;  // the file name it lands under
  long size;           // the size the receiver takes from it
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kHostileCases[] = {
    {"SizePastAnyNumber", std::string("big\0" "123456789012345678901234567890 0 600", 38), "big", LONG_MAX},
    {"SizeOneAboveTheLargest", std::string("edge\0" "9223372036854775808", 24), "edge", LONG_MAX},
    {"LargestSize", std::string("top\0" "9223372036854775807", 23), "top", LONG_MAX},
    {"SizeBelowZero", std::string("neg\0" "/////", 9), "neg", 0},
    {"ThousandCharacterName", std::string(1000, 'n') + std::string("\0" "12 0 600", 9), std::string(255, 'n'), 12},
    {"NameFillsTheBlockWithoutNul", std::string(1024, 'a'), std::string(255, 'a'), 0},
    {"EscapesAndLineEnds", std::string("\x1b[2J\x1b]0;pwn\x07\nname\r.txt\0" "3", 25), "_[2J_]0;pwn__name_.txt", 3},
    {"DeleteAndTab", std::string("a\x7f\tb\0" "3", 7), "a__b", 3},
    {"ControlBytesBehindADirectory", std::string("../\x1b\x01\0" "3", 7), "__", 3},
    {"CodePageLettersStay", std::string("caf\x82.txt\0" "3", 11), "caf\x82.txt", 3},
};

class HostileSender : public ZmodemEngine, public ::testing::WithParamInterface<HostileCase> {};

// The file arrives whole under the cleaned name, nothing else appears in the
// download directory, and the receiver reports that name and the announced
// size.
TEST_P(HostileSender, NameIsCleanedAndSizeSaturates) {
  const HostileCase& c = GetParam();
  TempDir dir;
  std::string down = dir.File("down");
  std::filesystem::create_directory(down);
  MemoryLink link(Script()
                      .File(c.info)
                      .Header(ZDATA, 0)
                      .Data("abc", ZCRCE)
                      .Header(ZEOF, 3)
                      .Header(ZFIN, 0)
                      .Raw("OO")
                      .bytes());
  EXPECT_EQ(ZmodemReceive(link, down, 38400, true, false, false, "%f.%1e%n", kResumeOff), TransferResult::Complete);
  std::map<std::string, std::string> expected = {{c.stored, "abc"}};
  EXPECT_EQ(Listing(down), expected);
  EXPECT_EQ(Listing(dir.path()).size(), 1u);  // only the download directory
  std::vector<std::pair<std::string, long>> reported = {{c.stored, c.size}};
  EXPECT_EQ(link.files, reported);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSender, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sender's bytes for one file of `size` bytes in 1,024-byte subpackets.
std::string OneFile(const std::string& name, const std::string& content) {
  Script script;
  script.File(name + '\0' + std::to_string(content.size())).Header(ZDATA, 0);
  for (size_t at = 0; at < content.size(); at += 1024) {
    bool last = at + 1024 >= content.size();
    script.Data(content.substr(at, 1024), last ? ZCRCE : ZCRCG);
  }
  return script.Header(ZEOF, static_cast<uint32_t>(content.size())).Header(ZFIN, 0).Raw("OO").bytes();
}

struct DiskCase {
  const char* name;
  rlim_t sizeLimit;  // the process's file size limit in bytes, 0 for none
  bool fullDevice;   // the file is a link to a device that is always full
  size_t fileSize;
  const char* reason;  // the error line
};
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

const DiskCase kDiskCases[] = {
    {"SizeLimitMidTransfer", 4096, false, 20000, "File too large"},
    {"SizeLimitInTheLastBuffer", 4096, false, 5000, "File too large"},
    {"DeviceFull", 0, true, 3000, "Disk full"},
};

class DiskError : public ZmodemEngine, public ::testing::WithParamInterface<DiskCase> {};

std::string Problems(const DiskCase& c, const std::string& dir) {
  std::string content(c.fileSize, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  MemoryLink link(OneFile("f.bin", content));
  // The program's own signal set-up, as krterm has it.
  SignalsBlock();
  if (c.sizeLimit) {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = c.sizeLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  TransferResult result =
      ZmodemReceive(link, dir, 38400, true, false, false, "", c.fullDevice ? kResumeOn : kResumeOff);
  std::string problems;
  if (result != TransferResult::Failed) problems += "the download did not fail; ";
  auto has = [](const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  if (link.statuses.empty() || link.statuses.back() != "Disk write error")
    problems += "the last status is not Disk write error; ";
  if (!has(link.errors, c.reason)) problems += std::string("no error line ") + c.reason + "; ";
  if (!has(link.logs, std::string("Disk write error on f.bin: ") + c.reason)) problems += "no usage-log line; ";
  const std::string cancel = std::string(8, '\x18') + std::string(8, '\b');
  if (link.output.find(cancel) == std::string::npos) problems += "no cancel sequence; ";
  // After the ZRPOS of the file no ZRINIT asks for a next one.
  auto replies = Replies(link.output);
  if (replies.size() < 2 || replies[1].first != ZRPOS || replies.back().first == ZRINIT)
    problems += "the receiver's replies are not ZRINIT, ZRPOS...; ";
  if (!c.fullDevice && ReadFileBytes(dir + "/f.bin") != content.substr(0, c.sizeLimit))
    problems += "the partial file is not the first " + std::to_string(c.sizeLimit) + " bytes; ";
  return problems;
}

void DiskErrorChild(const DiskCase& c, const std::string& dir) {
  std::string problems = Problems(c, dir);
  std::fprintf(stderr, "%s\n", problems.empty() ? "disk error handled" : problems.c_str());
  std::exit(problems.empty() ? 0 : 1);
}

// A write the disk refuses ends the download as a disk error: the program
// goes on (no signal ends it), the far side is cancelled, the screen says
// why and what was written stays.  Each case runs in a child of its own,
// since it changes the process's signals and limits.
TEST_P(DiskError, EndsTheDownloadAndKeepsThePartialFile) {
  const DiskCase& c = GetParam();
  TempDir dir;
  if (c.fullDevice) std::filesystem::create_symlink("/dev/full", dir.File("f.bin"));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DiskErrorChild(c, dir.path()), ::testing::ExitedWithCode(0), "disk error handled");
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskError, ::testing::ValuesIn(kDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
