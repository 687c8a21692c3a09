// The Zmodem receiver over memory with a scripted sender: every byte the
// sender would send is prepared in advance, since the receiver's replies do
// not change it.  Checks what lands on disk and what the receiver answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "support/temp_dir.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_script.h"

namespace {

using namespace zscript;

TEST_F(ZmodemEngine, HostileNameIsWrittenInsideTheDownloadDirectory) {
  TempDir dir;
  std::string down = dir.File("a/b");
  ASSERT_EQ(system(("mkdir -p '" + down + "'").c_str()), 0);
  MemoryLink link(Script()
                      .File(std::string("../../etc/x\0" "5 0 600", 19))
                      .Header(ZDATA, 0)
                      .Data("hello", ZCRCE)
                      .Header(ZEOF, 5)
                      .Header(ZFIN, 0)
                      .Raw("OO")
                      .bytes());
  EXPECT_EQ(ZmodemReceiveOver(link, down, 38400, true, false, false, "%f.%1e%n", kResumeOff), 1);
  EXPECT_EQ(ReadFileBytes(down + "/x"), "hello");
  EXPECT_EQ(ReadFileBytes(dir.File("etc/x")), "");
  auto replies = Replies(link.output);
  std::vector<std::pair<int, uint32_t>> expected = {
      {ZRINIT, 0x27000000u}, {ZRPOS, 0}, {ZRINIT, 0x27000000u}, {ZFIN, 0}};
  EXPECT_EQ(replies, expected);
}

TEST_F(ZmodemEngine, WrongDataPositionIsAnsweredWithZrposUntilTheBudgetRunsOut) {
  TempDir dir;
  Script script;
  script.File(std::string("f\0" "3", 3));
  for (int i = 0; i < 21; ++i) script.Header(ZDATA, 100).Data("abc", ZCRCE);
  MemoryLink link(script.bytes());
  EXPECT_EQ(ZmodemReceiveOver(link, dir.path(), 38400, false, false, false, "", kResumeOff), 0);
  EXPECT_EQ(std::count(link.errors.begin(), link.errors.end(), "Bad position"), 21);
  auto replies = Replies(link.output);
  EXPECT_EQ(std::count(replies.begin(), replies.end(), std::make_pair(int(ZRPOS), 0u)), 21);
  EXPECT_EQ(link.statuses.back(), "Sending CAN");
  EXPECT_EQ(link.output.substr(link.output.size() - 16), std::string(8, '\x18') + std::string(8, '\b'));
}

TEST_F(ZmodemEngine, CompleteFileIsSkippedWithZskip) {
  TempDir dir;
  WriteFileBytes(dir.File("done.txt"), "12345");
  MemoryLink link(Script()
                      .File(std::string("done.txt\0" "5", 10))
                      .Header(ZFIN, 0)
                      .Raw("OO")
                      .bytes());
  EXPECT_EQ(ZmodemReceiveOver(link, dir.path(), 38400, false, false, false, "", kResumeOn), 1);
  EXPECT_EQ(ReadFileBytes(dir.File("done.txt")), "12345");
  auto replies = Replies(link.output);
  ASSERT_GE(replies.size(), 2u);
  EXPECT_EQ(replies[1].first, ZSKIP);
  EXPECT_NE(std::find(link.statuses.begin(), link.statuses.end(), "File is already complete"),
            link.statuses.end());
}

struct DataFrame {
  uint32_t position;
  std::vector<int> lengths;
};

// The ZDATA frames in what the sender wrote: position and subpacket lengths.
std::vector<DataFrame> DataFrames(const std::string& wire) {
  MemoryLink link(wire);
  ZFramer reader(link);
  std::vector<DataFrame> frames;
  uint8_t header[4], buffer[1024];
  for (int type; (type = reader.ReadHeader(header)) != kZTimeout;) {
    if (type == ZFILE) reader.ReadData(buffer, sizeof buffer);
    if (type != ZDATA) continue;
    frames.push_back({reader.receivedPosition, {}});
    for (;;) {
      int end = reader.ReadData(buffer, sizeof buffer);
      if (end < 0) break;
      frames.back().lengths.push_back(reader.received);
      if (end == kGotCrcE || end == kGotCrcW) break;
    }
  }
  return frames;
}

// After a ZRPOS the block drops to a quarter and doubles again once more good
// blocks than needed have gone out; the needed count goes 1, 3, 7, ...
TEST_F(ZmodemEngine, SenderBlockShrinksAfterZrposAndGrowsBack) {
  TempDir dir;
  std::mt19937 gen(3);
  std::string content(65536, '\0');
  for (char& c : content) c = static_cast<char>(gen());
  WriteFileBytes(dir.File("f.bin"), content);
  auto written = [](size_t n) { return [n](const std::string& out) { return out.size() >= n; }; };
  StagedLink link;
  link.Stage(written(0), HexHeader(ZRINIT, 0, CANFDX | CANOVIO));
  link.Stage(written(1000), HexHeader(ZRPOS, 0));
  link.Stage(written(10000), HexHeader(ZRPOS, 4096));
  link.Stage(written(20000), HexHeader(ZRPOS, 8192));
  link.Stage([](const std::string& out) { return out.find(std::string("*\x18" "A\x0b", 4)) != std::string::npos; },
             HexHeader(ZRINIT, 0, CANFDX | CANOVIO));
  EXPECT_TRUE(ZmodemSendFileOver(link, dir.File("f.bin"), false, 38400, false, false))
      << ::testing::PrintToString(link.statuses) << ::testing::PrintToString(link.errors);

  std::vector<DataFrame> frames = DataFrames(link.output);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].position, 0u);
  EXPECT_EQ(frames[0].lengths.front(), 1024);
  EXPECT_EQ(frames[1].position, 4096u);
  EXPECT_EQ(frames[2].position, 8192u);
  auto starts = [](const std::vector<int>& lengths, std::vector<int> want) {
    return std::vector<int>(lengths.begin(), lengths.begin() + std::min(lengths.size(), want.size())) == want;
  };
  std::vector<int> afterFirst = {256, 256, 256, 256, 512, 512, 512, 512, 1024};
  std::vector<int> afterSecond(8, 256);
  afterSecond.insert(afterSecond.end(), 8, 512);
  afterSecond.push_back(1024);
  EXPECT_TRUE(starts(frames[1].lengths, afterFirst)) << ::testing::PrintToString(frames[1].lengths);
  EXPECT_TRUE(starts(frames[2].lengths, afterSecond)) << ::testing::PrintToString(frames[2].lengths);
  // The interrupted frames end in an empty ZCRCE; the last one reaches the end.
  EXPECT_EQ(frames[0].lengths.back(), 0);
  EXPECT_EQ(frames[1].lengths.back(), 0);
  int sent = 0;
  for (int n : frames[2].lengths) sent += n;
  EXPECT_EQ(8192 + sent, 65536);
  EXPECT_EQ(std::count(link.errors.begin(), link.errors.end(), "Resending packets"), 2);
}

// A line that keeps failing: the block stays at its floor of 32 bytes and the
// count of good blocks needed stops growing instead of overflowing.
TEST_F(ZmodemEngine, SenderSurvivesManyZrpos) {
  TempDir dir;
  WriteFileBytes(dir.File("f.bin"), std::string(4096, 'x'));
  auto written = [](size_t n) { return [n](const std::string& out) { return out.size() >= n; }; };
  StagedLink link;
  link.Stage(written(0), HexHeader(ZRINIT, 0, CANFDX | CANOVIO));
  link.Stage(written(1000), HexHeader(ZRPOS, 0));
  // Each ZRPOS waits for the data frame the one before it started.
  auto frames = [](size_t n) {
    return [n](const std::string& out) {
      size_t count = 0;
      for (size_t at = 0; (at = out.find(std::string("*\x18" "A\x0a", 4), at)) != std::string::npos; ++at) ++count;
      return count >= n;
    };
  };
  for (size_t i = 1; i <= 40; ++i) link.Stage(frames(i), HexHeader(ZRPOS, 0));
  link.Stage([](const std::string& out) { return out.find(std::string("*\x18" "A\x0b", 4)) != std::string::npos; },
             HexHeader(ZRINIT, 0, CANFDX | CANOVIO));
  EXPECT_TRUE(ZmodemSendFileOver(link, dir.File("f.bin"), false, 38400, false, false));
  EXPECT_EQ(std::count(link.errors.begin(), link.errors.end(), "Resending packets"), 40);
  std::vector<DataFrame> sent = DataFrames(link.output);
  ASSERT_EQ(sent.size(), 41u);
  EXPECT_EQ(sent.back().position, 0u);
  EXPECT_EQ(sent.back().lengths.front(), 32);
}


// The closing exchange after a complete batch: one ZFIN answers the
// sender's, and what comes back other than "OO" (the far side's shell
// printing its prompt, the line echoing our header) ends it: nothing more is
// sent, and the far side's text, less the echo, goes back to the terminal.
struct ClosingCase {
  const char* name;
  std::string reply;     // what the far side sends after our ZFIN
  std::string terminal;  // what the terminal must get
};
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

const uint8_t kZeroHeader[4] = {};
const std::string kOurFin = ZHexHeaderText(ZFIN, kZeroHeader);

const ClosingCase kClosingCases[] = {
    {"OverAndOut", "OO", ""},
    {"PromptAfterOverAndOut", "OO$ ", "$ "},
    {"NothingComesBack", "", ""},
    {"OverAndOutLostPromptComes", "user@host:~$ ", "user@host:~$ "},
    {"OneOThenPrompt", "O$ ", "$ "},
    {"XonBeforeOverAndOut", "\x11OO$ ", "$ "},
    {"OurHeaderEchoed", kOurFin + "$ ", "$ "},
    {"EchoWithHighBitLineEnd", kOurFin.substr(0, kOurFin.size() - 1) + "\x8a" "$ ", "$ "},
    {"TextThatStartsLikeAHeader", "**\x18" "B0x $ ", "**\x18" "B0x $ "},
};

class ClosingExchange : public ZmodemEngine, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingExchange, SendsOneZfinAndPassesTheFarSidesTextOn) {
  TempDir dir;
  StagedLink link;
  link.Stage([](const std::string&) { return true; }, Script()
                                                          .File(std::string("f\0" "3", 3))
                                                          .Header(ZDATA, 0)
                                                          .Data("abc", ZCRCE)
                                                          .Header(ZEOF, 3)
                                                          .Header(ZFIN, 0)
                                                          .bytes());
  link.Stage([](const std::string& out) { return out.find(kOurFin) != std::string::npos; }, GetParam().reply);
  EXPECT_EQ(ZmodemReceiveOver(link, dir.path(), 38400, true, false, false, "", kResumeOff), 1);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "abc");
  size_t fins = 0;
  for (size_t at = 0; (at = link.output.find(kOurFin, at)) != std::string::npos; ++at) ++fins;
  EXPECT_EQ(fins, 1u);
  EXPECT_EQ(link.givenBack + link.input.substr(link.next), GetParam().terminal);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingExchange, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
