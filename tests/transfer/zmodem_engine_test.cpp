// The Zmodem receiver over memory with a scripted sender: every byte the
// sender would send is prepared in advance, since the receiver's replies do
// not change it.  Checks what lands on disk and what the receiver answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "support/temp_dir.h"
#include "transfer/file_naming.h"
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
  EXPECT_EQ(ZmodemReceive(link, down, 38400, true, false, false, "%f.%1e%n", kResumeOff), TransferResult::Complete);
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
  EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, false, false, false, "", kResumeOff), TransferResult::Failed);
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
  EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, false, false, false, "", kResumeOn), TransferResult::Complete);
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
  EXPECT_EQ(ZmodemSendFile(link, dir.File("f.bin"), false, 38400, false, false), TransferResult::Complete)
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
  EXPECT_EQ(ZmodemSendFile(link, dir.File("f.bin"), false, 38400, false, false), TransferResult::Complete);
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
  EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, true, false, false, "", kResumeOff), TransferResult::Complete);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "abc");
  size_t fins = 0;
  for (size_t at = 0; (at = link.output.find(kOurFin, at)) != std::string::npos; ++at) ++fins;
  EXPECT_EQ(fins, 1u);
  EXPECT_EQ(link.givenBack + link.input.substr(link.next), GetParam().terminal);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingExchange, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The receiver's side of the rarer exchanges: ZSINIT and the attention
// string it carries, ZFREECNT, ZCOMMAND, ZCRCQ, and the resume question.
// Each row is a sender's script; the download directory holds "f" (with
// `existing` in it) when that is not empty.
constexpr int64_t kFreeBytes = -1;  // a reply position: the free bytes, at most 0xFFFFFFFF

struct ReceiverCase {
  const char* name;
  std::string sender;
  int resume;
  bool renameDuplicates;
  std::string existing;
  int answer;  // the answer to the resume question: 1 yes, 0 no, -1 not to be asked
  std::vector<std::pair<int, int64_t>> replies;
  std::map<std::string, std::string> files;
  bool attention;  // "\x03" break, pause, "x" went out after the bad position
};
void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.name; }

const std::string kFileF3 = std::string("f\0" "3", 3);
const std::string kTail = Script().Header(ZEOF, 3).Header(ZFIN, 0).Raw("OO").bytes();
const int64_t kReady = 0x27000000;  // ZRINIT with CANFC32, CANBRK, CANOVIO, CANFDX

const ReceiverCase kReceiverCases[] = {
    {"ZsinitAttentionGoesOutAfterABadPosition",
     Script()
             .Header(ZSINIT, 0)
             .Data(std::string("\x03\xDD\xDE" "x\0", 5), ZCRCW)
             .File(kFileF3)
             .Header(ZDATA, 7)
             .Data("abc", ZCRCE)
             .Header(ZDATA, 0)
             .Data("abc", ZCRCE)
             .bytes() +
         kTail,
     kResumeOff, false, "", -1,
     {{ZRINIT, kReady}, {ZACK, 0}, {ZRPOS, 0}, {ZRPOS, 0}, {ZRINIT, kReady}, {ZFIN, 0}},
     {{"f", "abc"}}, true},
    {"ZsinitNotEndedByZcrcwIsRefused",
     Script()
             .Header(ZSINIT, 0)
             .Data("\x03x", ZCRCG)
             .File(kFileF3)
             .Header(ZDATA, 7)
             .Data("abc", ZCRCE)
             .Header(ZDATA, 0)
             .Data("abc", ZCRCE)
             .bytes() +
         kTail,
     kResumeOff, false, "", -1,
     {{ZRINIT, kReady}, {ZNAK, 0}, {ZRPOS, 0}, {ZRPOS, 0}, {ZRINIT, kReady}, {ZFIN, 0}},
     {{"f", "abc"}}, false},
    // A batch of no files ends at the sender's ZFIN without an answer.
    {"ZfreecntIsAnsweredWithTheFreeBytes", Script().Header(ZFREECNT, 0).Header(ZFIN, 0).bytes(), kResumeOff, false,
     "", -1, {{ZRINIT, kReady}, {ZACK, kFreeBytes}}, {}, false},
    {"ZcommandIsAnsweredButNeverRun",
     Script().Header(ZCOMMAND, 0).Data(std::string("touch ran\0", 10), ZCRCW).Header(ZFIN, 0).Raw("OO").bytes(),
     kResumeOff, false, "", -1, {{ZRINIT, kReady}, {ZCOMPL, 0}, {ZFIN, 0}}, {}, false},
    {"ZcrcqIsAcknowledgedWithTheCount",
     Script().File(std::string("f\0" "6", 3)).Header(ZDATA, 0).Data("abc", ZCRCQ).Data("def", ZCRCE).Header(ZEOF, 6)
         .Header(ZFIN, 0).Raw("OO").bytes(),
     kResumeOff, false, "", -1, {{ZRINIT, kReady}, {ZRPOS, 0}, {ZACK, 3}, {ZRINIT, kReady}, {ZFIN, 0}},
     {{"f", "abcdef"}}, false},
    {"ResumeAskedAndTaken",
     Script().File(std::string("f\0" "5", 3)).Header(ZDATA, 2).Data("cde", ZCRCE).Header(ZEOF, 5).Header(ZFIN, 0)
         .Raw("OO").bytes(),
     kResumeAsk, true, "ab", 1, {{ZRINIT, kReady}, {ZRPOS, 2}, {ZRINIT, kReady}, {ZFIN, 0}}, {{"f", "abcde"}},
     false},
    {"ResumeAskedAndDeclinedStoresANewName",
     Script().File(std::string("f\0" "5", 3)).Header(ZDATA, 0).Data("vwxyz", ZCRCE).Header(ZEOF, 5).Header(ZFIN, 0)
         .Raw("OO").bytes(),
     kResumeAsk, true, "ab", 0, {{ZRINIT, kReady}, {ZRPOS, 0}, {ZRINIT, kReady}, {ZFIN, 0}},
     {{"f", "ab"}, {"f.1", "vwxyz"}}, false},
};

class ReceiverExchange : public ZmodemEngine, public ::testing::WithParamInterface<ReceiverCase> {};

TEST_P(ReceiverExchange, AnswersAndStores) {
  const ReceiverCase& c = GetParam();
  TempDir dir;
  ScopedChdir inDir(dir.path());  // a command that ran would leave "ran" here
  if (!c.existing.empty()) WriteFileBytes(dir.File("f"), c.existing);
  MemoryLink link(c.sender);
  link.resumeAnswer = c.answer == 1;
  EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, true, false, c.renameDuplicates, "%f.%1e%n", c.resume), TransferResult::Complete);

  const int64_t freeBytes = std::min<long long>(FreeDiskBytes(dir.path()), 0xFFFFFFFF);
  std::vector<std::pair<int, int64_t>> replies;
  for (const auto& [type, position] : Replies(link.output)) replies.emplace_back(type, position);
  std::vector<std::pair<int, int64_t>> expected = c.replies;
  for (auto& reply : expected)
    if (reply.second == kFreeBytes) reply.second = freeBytes;
  EXPECT_EQ(replies, expected);

  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  EXPECT_EQ(files, c.files);

  const bool sent = link.output.find("\x03x") != std::string::npos;
  EXPECT_EQ(sent, c.attention);
  EXPECT_EQ(link.breaks, c.attention ? 1 : 0);
  EXPECT_EQ(std::count(link.pauses.begin(), link.pauses.end(), 2000), c.attention ? 1 : 0);
  EXPECT_EQ(link.asked, c.answer < 0 ? std::vector<std::string>{} : std::vector<std::string>{"f"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiverExchange, ::testing::ValuesIn(kReceiverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sender's side: ZCHALLENGE and ZCOMMAND while it waits for ZRINIT, and
// a receiver that asks for the file's CRC after the ZFILE.  Each row gives
// the receiver's opening header, the sender's answer that releases its
// ZRINIT, and the reply to the first ZFILE.
struct SenderCase {
  const char* name;
  std::string opening;
  std::string answer;     // the receiver's ZRINIT follows once this went out
  std::string afterFile;  // sent once the first ZFILE went out
  std::vector<std::pair<int, uint32_t>> headers;  // the sender's headers
};
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

const std::string kReceiverReady = HexHeader(ZRINIT, 0, CANFDX | CANOVIO);
// The file holds "123456789": its CRC-32 register, not inverted, is the
// complement of the standard check value 0xCBF43926.
constexpr uint32_t kFileCrc = ~0xCBF43926u;

const SenderCase kSenderCases[] = {
    {"ChallengeIsAnsweredWithItsPosition", HexHeader(ZCHALLENGE, 0x12345678), HexHeader(ZACK, 0x12345678),
     HexHeader(ZRPOS, 0), {{ZRQINIT, 0}, {ZACK, 0x12345678}, {ZFILE, 0}, {ZDATA, 0}, {ZEOF, 9}}},
    {"CommandIsAnsweredWithZrqinit", HexHeader(ZCOMMAND, 0), HexHeader(ZRQINIT, 0) + HexHeader(ZRQINIT, 0),
     HexHeader(ZRPOS, 0), {{ZRQINIT, 0}, {ZRQINIT, 0}, {ZFILE, 0}, {ZDATA, 0}, {ZEOF, 9}}},
    {"CrcRequestIsAnsweredThenTheFileAnnouncedAgain", kReceiverReady, "", HexHeader(ZCRC, 0),
     {{ZRQINIT, 0}, {ZFILE, 0}, {ZCRC, kFileCrc}, {ZFILE, 0}, {ZDATA, 0}, {ZEOF, 9}}},
};

class SenderExchange : public ZmodemEngine, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderExchange, AnswersAndSends) {
  const SenderCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir.File("f"), "123456789");
  const std::string zfile("*\x18" "A\x04", 4), zeof("*\x18" "A\x0b", 4);
  auto count = [](const std::string& out, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = out.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  StagedLink link;
  link.Stage([](const std::string&) { return true; }, c.opening);
  if (c.opening != kReceiverReady)
    link.Stage([&](const std::string& out) { return out.find(c.answer) != std::string::npos; }, kReceiverReady);
  link.Stage([&](const std::string& out) { return count(out, zfile) >= 1; }, c.afterFile);
  if (c.afterFile != HexHeader(ZRPOS, 0))
    link.Stage([&](const std::string& out) { return count(out, zfile) >= 2; }, HexHeader(ZRPOS, 0));
  link.Stage([&](const std::string& out) { return count(out, zeof) >= 1; }, kReceiverReady);
  EXPECT_EQ(ZmodemSendFile(link, dir.File("f"), false, 38400, false, false), TransferResult::Complete)
      << ::testing::PrintToString(link.statuses);
  EXPECT_EQ(Replies(link.output), c.headers);
  std::vector<DataFrame> frames = DataFrames(link.output);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].lengths, std::vector<int>{9});
}

INSTANTIATE_TEST_SUITE_P(Cases, SenderExchange, ::testing::ValuesIn(kSenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
