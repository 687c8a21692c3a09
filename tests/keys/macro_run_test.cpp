// Running macros over a socket line: characters and commands in their order,
// caret notation, the pacing between characters, and unclosed braces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "keys/macro_run.h"
#include "port/port_driver.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"

namespace {

class MacroRunTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    peer_ = std::make_unique<SocketPeer>(dir_.path() + "/line.sock");
    ASSERT_TRUE(peer_->listening());
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
    log.clear();
    current = this;
    MacroSetCommandRunner(RecordCommand);
  }
  void TearDown() override {
    MacroSetCommandRunner(nullptr);
    current = nullptr;
    PortFixture::TearDown();
    peer_.reset();
  }

  // What the line carried before the command ran, then the command: the order
  // of the log is the order the remote side and the program saw them in.
  static void RecordCommand(const char* name) {
    log.push_back("sent:" + current->Received());
    log.push_back(std::string("run:") + name);
  }
  std::string Received() {
    PortWriteRaw(0xFF);
    std::string got = ReadUntil(peer_->client(), "\xFF");
    if (!got.empty()) got.pop_back();
    return got;
  }

  static std::vector<std::string> log;
  static MacroRunTest* current;
  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};
std::vector<std::string> MacroRunTest::log;
MacroRunTest* MacroRunTest::current = nullptr;

TEST_F(MacroRunTest, CommandsRunWhereTheyStandBetweenSentText) {
  const struct {
    const char* macro;
    std::vector<std::string> log;
    const char* after;  // sent after the last command
  } cases[] = {
      {"ATDT555^M{CAPTURE}", {"sent:ATDT555\r", "run:CAPTURE"}, ""},
      {"{DIALER}", {"sent:", "run:DIALER"}, ""},
      {"a{DOS:DIR /P}b{LOG}c", {"sent:a", "run:DOS:DIR /P", "sent:b", "run:LOG"}, "c"},
      {"x^^y{RUN SCRIPT", {"sent:x^y", "run:RUN SCRIPT"}, ""},
      {"no commands^[[A", {}, "no commands\x1B[A"},
      {"{}", {"sent:", "run:"}, ""},
  };
  for (const auto& c : cases) {
    log.clear();
    MacroRun(c.macro);
    EXPECT_EQ(log, c.log) << c.macro;
    EXPECT_EQ(Received(), c.after) << c.macro;
  }
}

TEST_F(MacroRunTest, EachCharacterIsFollowedByTheMacroPacing) {
  gConfig.Options.MacroPacing = 25;
  MacroRun("ab{ECHO}c");
  EXPECT_EQ(pauses, (std::vector<int>{25, 25, 25}));
  gConfig.Options.MacroPacing = 0;
  pauses.clear();
  MacroRun("abc");
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(Received(), "cabc");  // "ab" went before {ECHO} ran
}

TEST_F(MacroRunTest, WithoutRunnerCommandsAreSkipped) {
  MacroSetCommandRunner(nullptr);
  MacroRun("a{EXIT}b");
  EXPECT_EQ(Received(), "ab");
}

}  // namespace
