// Cancelling a transfer.  The two cancel sequences; the watchdog's cancel
// (status lines, sequence, drain, pauses); and the Zmodem engines stopped
// by the watchdog at every point where they ask it, in both directions: the
// call ends as Cancelled, the cancel sequence is the last thing on the line,
// nothing is reported after it, what was left of the input is drained, the
// engine's files are closed, and a partial download holds exactly the bytes
// reported.  The engine's own ESC test ends a download as Failed with the
// Zmodem sequence instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transfer/cancel.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_script.h"

namespace {

using namespace zscript;

const std::string kGeneralCancel = std::string(10, '\x18') + std::string(10, '\b');
const std::string kZmodemCancel = std::string(8, '\x18') + std::string(8, '\b');

int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CancelSequence, BytesAndPauses) {
  MemoryLink zmodem, general;
  SendCancelSequence(zmodem, CancelSequence::Zmodem);
  SendCancelSequence(general, CancelSequence::General);
  EXPECT_EQ(zmodem.output, kZmodemCancel);
  EXPECT_EQ(zmodem.pauses, std::vector<int>{100});
  EXPECT_EQ(general.output, kGeneralCancel);
  EXPECT_TRUE(general.pauses.empty());
}

struct CancelCase {
  const char* name;
  TransferStop reason;
  std::vector<std::string> statuses;
  std::vector<int> pauses;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class WatchdogCancel : public ::testing::TestWithParam<CancelCase> {};

// The far side's bytes still arriving are dropped, the link reads nothing
// more, and no byte waits on it any longer.
TEST_P(WatchdogCancel, SaysWhySendsTheSequenceAndDrains) {
  const CancelCase& c = GetParam();
  MemoryLink link("the far side goes on sending");
  link.stopAtPoll = 1;
  link.stopReason = c.reason;
  EXPECT_TRUE(PollCancel(link));
  EXPECT_EQ(link.output, kGeneralCancel);
  EXPECT_EQ(link.statuses, c.statuses);
  EXPECT_EQ(link.pauses, c.pauses);
  EXPECT_EQ(link.next, link.input.size());
  link.input += "more";
  EXPECT_FALSE(link.InputWaiting());
  EXPECT_EQ(link.ReadByte(10), kZCancelled);
  // Asked again, the link stays cancelled without a second cancel.
  EXPECT_TRUE(PollCancel(link));
  EXPECT_EQ(link.output, kGeneralCancel);
}

INSTANTIATE_TEST_SUITE_P(Reasons, WatchdogCancel,
                         ::testing::Values(CancelCase{"Escape", TransferStop::Escape, {"Cancelling transfer"},
                                                      {100, 1, 1000}},
                                           CancelCase{"CarrierLost", TransferStop::CarrierLost,
                                                      {"Carrier lost", "Cancelling transfer"},
                                                      {1000, 100, 1, 1000}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last events of a run stopped by the watchdog.
std::vector<std::string> StopTrail(TransferStop reason) {
  if (reason == TransferStop::CarrierLost) return {"stop", "status Carrier lost", "status Cancelling transfer"};
  return {"stop", "status Cancelling transfer"};
}

std::vector<std::string> Tail(const std::vector<std::string>& trail, size_t n) {
  return std::vector<std::string>(trail.end() - static_cast<long>(std::min(n, trail.size())), trail.end());
}

// The bytes reported for the file started last, from the trail.
long LastReported(const std::vector<std::string>& trail) {
  long count = 0;
  for (const std::string& event : trail) {
    if (event.rfind("file ", 0) == 0) count = 0;
    if (event.rfind("bytes ", 0) == 0) count = std::stol(event.substr(6));
  }
  return count;
}

// A batch of two files; a subpacket of the second is damaged on the way and
// sent again from where the receiver asks.
std::string Batch(const std::string& a, const std::string& b) {
  Script script;
  script.File(std::string("a\0", 2) + std::to_string(a.size())).Header(ZDATA, 0);
  for (size_t at = 0; at < a.size(); at += 1024)
    script.Data(a.substr(at, 1024), at + 1024 >= a.size() ? ZCRCE : ZCRCG);
  script.Header(ZEOF, static_cast<uint32_t>(a.size()));
  std::string damaged = Script().Data(b.substr(1024, 1024), ZCRCG).bytes();
  damaged[100] ^= 0x01;
  script.File(std::string("b\0", 2) + std::to_string(b.size())).Header(ZDATA, 0).Data(b.substr(0, 1024), ZCRCG).Raw(damaged);
  script.Header(ZDATA, 1024);
  for (size_t at = 1024; at < b.size(); at += 1024)
    script.Data(b.substr(at, 1024), at + 1024 >= b.size() ? ZCRCE : ZCRCG);
  return script.Header(ZEOF, static_cast<uint32_t>(b.size())).Header(ZFIN, 0).Raw("OO").bytes();
}

TEST(CancelledDownload, EndsWhereverTheWatchdogStopsIt) {
  const std::string a = RandomBytes(5000, 1), b = RandomBytes(4000, 2);
  const std::string wire = Batch(a, b);
  TempDir whole;
  MemoryLink full(wire);
  ASSERT_EQ(ZmodemReceive(full, whole.path(), 38400, true, false, false, "", kResumeOff), TransferResult::Complete);
  ASSERT_EQ(ReadFileBytes(whole.File("b")), b);
  ASSERT_NE(std::find(full.errors.begin(), full.errors.end(), "CRC mismatch"), full.errors.end());
  ASSERT_GT(full.polls, 10);

  for (TransferStop reason : {TransferStop::Escape, TransferStop::CarrierLost}) {
    for (int stop = 1; stop <= full.polls; ++stop) {
      SCOPED_TRACE("stop at poll " + std::to_string(stop) + (reason == TransferStop::Escape ? ", ESC" : ", carrier"));
      TempDir dir;
      const int descriptors = OpenDescriptors();
      MemoryLink link(wire);
      link.stopAtPoll = stop;
      link.stopReason = reason;
      EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, true, false, false, "", kResumeOff),
                TransferResult::Cancelled);
      EXPECT_EQ(OpenDescriptors(), descriptors);
      EXPECT_TRUE(link.output == full.output.substr(0, link.outputAtStop) + kGeneralCancel);
      EXPECT_EQ(Tail(link.trail, StopTrail(reason).size()), StopTrail(reason));
      EXPECT_EQ(link.next, link.input.size());
      if (!link.files.empty()) {
        const std::string& name = link.files.back().first;
        const std::string& source = name == "a" ? a : b;
        EXPECT_TRUE(ReadFileBytes(dir.File(name)) == source.substr(0, static_cast<size_t>(LastReported(link.trail))))
            << name;
      }
    }
  }
}

// The line goes quiet partway (the far side has gone) and the link, waiting
// for more, is told to stop: the read ends, and the engine carries the
// cancel out before it does anything else.
TEST(CancelledDownload, StopsWhenTheLinkIsToldToWhileItWaits) {
  const std::string a = RandomBytes(5000, 1), b = RandomBytes(4000, 2);
  const std::string wire = Batch(a, b);
  for (size_t cut = 100; cut < wire.size(); cut += 250) {
    SCOPED_TRACE("line quiet after " + std::to_string(cut) + " bytes");
    TempDir dir;
    const int descriptors = OpenDescriptors();
    MemoryLink link(wire.substr(0, cut));
    link.stopWhenDry = TransferStop::CarrierLost;
    EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, true, false, false, "", kResumeOff), TransferResult::Cancelled);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(EndsWith(link.output, kGeneralCancel));
    EXPECT_EQ(link.output.find(kGeneralCancel), link.output.size() - kGeneralCancel.size());
    const std::vector<std::string> last = {"status Carrier lost", "status Cancelling transfer"};
    EXPECT_EQ(Tail(link.trail, 2), last);
    if (!link.files.empty()) {
      const std::string& name = link.files.back().first;
      const std::string& source = name == "a" ? a : b;
      EXPECT_TRUE(ReadFileBytes(dir.File(name)) == source.substr(0, static_cast<size_t>(LastReported(link.trail))))
          << name;
    }
  }
}

// ESC seen by the engine's own test (while it hunts for a header or before
// it writes data) ends the download as a failure with the Zmodem sequence,
// which the failure path sends once more after "Sending CAN".
TEST(CancelledDownload, EnginesOwnEscTestFailsTheDownload) {
  const std::string wire = Batch(RandomBytes(3000, 3), RandomBytes(2000, 4));
  TempDir whole;
  MemoryLink full(wire);
  ASSERT_EQ(ZmodemReceive(full, whole.path(), 38400, true, false, false, "", kResumeOff), TransferResult::Complete);
  ASSERT_GT(full.escChecks, 10);
  for (int check = 1; check <= full.escChecks; ++check) {
    SCOPED_TRACE("ESC at check " + std::to_string(check));
    TempDir dir;
    MemoryLink link(wire);
    link.escAtCheck = check;
    EXPECT_EQ(ZmodemReceive(link, dir.path(), 38400, true, false, false, "", kResumeOff), TransferResult::Failed);
    EXPECT_TRUE(EndsWith(link.output, kZmodemCancel + kZmodemCancel));
    EXPECT_EQ(link.output.find(kGeneralCancel), std::string::npos);
    EXPECT_NE(std::find(link.statuses.begin(), link.statuses.end(), "Cancelling transfer"), link.statuses.end());
    EXPECT_EQ(link.statuses.back(), "Sending CAN");
  }
}

TEST(CancelledUpload, EndsWhereverTheWatchdogStopsIt) {
  TempDir files;
  const std::string content = RandomBytes(20000, 5);
  WriteFileBytes(files.File("f.bin"), content);
  const std::string zeof("*\x18" "A\x0b", 4), zfin("*\x18" "A\x08", 4);
  // A receiver that asks for the data again from 4,096 once, and answers
  // the closing ZFIN.
  auto receiver = [&] {
    auto link = std::make_unique<StagedLink>();
    link->Stage([](const std::string&) { return true; }, HexHeader(ZRINIT, 0, CANFDX | CANOVIO));
    link->Stage([](const std::string& out) { return out.size() >= 1000; }, HexHeader(ZRPOS, 0));
    link->Stage([](const std::string& out) { return out.size() >= 9000; }, HexHeader(ZRPOS, 4096));
    link->Stage([&](const std::string& out) { return out.find(zeof) != std::string::npos; },
                HexHeader(ZRINIT, 0, CANFDX | CANOVIO));
    link->Stage([&](const std::string& out) { return out.find(zfin) != std::string::npos; },
                HexHeader(ZFIN, 0));
    return link;
  };
  auto full = receiver();
  ASSERT_EQ(ZmodemSendFile(*full, files.File("f.bin"), true, 38400, false, false), TransferResult::Complete);
  ASSERT_NE(std::find(full->errors.begin(), full->errors.end(), "Resending packets"), full->errors.end());
  ASSERT_TRUE(EndsWith(full->output, "OO"));
  ASSERT_GT(full->polls, 20);

  for (TransferStop reason : {TransferStop::Escape, TransferStop::CarrierLost}) {
    for (int stop = 1; stop <= full->polls; ++stop) {
      SCOPED_TRACE("stop at poll " + std::to_string(stop) + (reason == TransferStop::Escape ? ", ESC" : ", carrier"));
      const int descriptors = OpenDescriptors();
      auto link = receiver();
      link->stopAtPoll = stop;
      link->stopReason = reason;
      EXPECT_EQ(ZmodemSendFile(*link, files.File("f.bin"), true, 38400, false, false), TransferResult::Cancelled);
      EXPECT_EQ(OpenDescriptors(), descriptors);
      EXPECT_TRUE(link->output == full->output.substr(0, link->outputAtStop) + kGeneralCancel);
      EXPECT_EQ(Tail(link->trail, StopTrail(reason).size()), StopTrail(reason));
      EXPECT_EQ(link->next, link->input.size());
    }
  }
}

}  // namespace
