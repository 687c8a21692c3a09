// Running an external protocol entry's programs on a socket line: the line
// is their standard input and output and %3 names it, the port reader leaves
// it alone meanwhile and takes it up again afterwards; exit statuses and a
// program that cannot be started decide the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "port/port_driver.h"
#include "support/port_fixture.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer/external_run.h"

namespace {

int gLaunches = 0;
int gShellErrors = 0;

int Launch(const std::string& command, int lineFd, int* exitStatus) {
  ++gLaunches;
  int status = ChildRunCommandLineOnLine(command, "", lineFd);
  if (status < 0) return -1;
  *exitStatus = status;
  return 0;
}

void CountShellError() { ++gShellErrors; }

class ExternalRun : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    gLaunches = gShellErrors = 0;
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    gConfig.Line.Port = 9;
    gConfig.Line.Speed = 19200;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    PortOpen(9, 19200, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    ExternalSetLauncher(Launch, CountShellError);
  }
  void TearDown() override {
    ExternalSetLauncher(nullptr, nullptr);
    PortFixture::TearDown();
    peer_.reset();
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};

TEST_F(ExternalRun, ProgramsHaveTheLineAndTheReaderTakesItBack) {
  int result = -1;
  // Command 1 writes the port, the names and the line through %3; command 2
  // reads a line from its standard input and answers on standard output.
  std::thread run([&] {
    result = ExternalRunCommands("printf %0 >&%3; printf ' <%s>' %2 >&%3", "echo second; read x; echo got=$x",
                                 {"a b", "c;d", "e'f"});
  });
  EXPECT_EQ(peer_->ReceiveUntil('\n', 5000), "9 <a b> <c;d> <e'f>second");
  // The reader is parked: the answer goes to the program, not the queue.
  peer_->Send("hello\n");
  EXPECT_EQ(peer_->ReceiveUntil('\n', 5000), "got=hello");
  run.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(gLaunches, 2);
  EXPECT_EQ(PortAvailable(), 0);
  // Afterwards the terminal reads the line again.
  peer_->Send("after");
  EXPECT_EQ(ReceiveCount(5), "after");
}

TEST_F(ExternalRun, ResultsFromStatusesAndStarts) {
  struct Case {
    const char* first;
    const char* second;
    int result, launches, shellErrors;
  } cases[] = {
      {"true", "", 0, 1, 0},
      {"", "true", 0, 1, 0},
      {"", "", 0, 0, 0},
      {"exit 3", "true", 1, 2, 0},  // a failed program is no success, the second still runs
      {"true", "exit 1", 1, 2, 0},
  };
  for (const Case& c : cases) {
    gLaunches = gShellErrors = 0;
    EXPECT_EQ(ExternalRunCommands(c.first, c.second, {}), c.result) << c.first << " / " << c.second;
    EXPECT_EQ(gLaunches, c.launches) << c.first << " / " << c.second;
    EXPECT_EQ(gShellErrors, c.shellErrors) << c.first << " / " << c.second;
  }
  // A command processor that cannot be started: the shell-error screen.
  const char* saved = std::getenv("COMSPEC");
  std::string keep = saved ? saved : "";
  setenv("COMSPEC", dir_.File("no-such-shell").c_str(), 1);
  gLaunches = gShellErrors = 0;
  EXPECT_EQ(ExternalRunCommands("true", "true", {}), 1);
  EXPECT_EQ(gShellErrors, 1);
  if (saved)
    setenv("COMSPEC", keep.c_str(), 1);
  else
    unsetenv("COMSPEC");
  // No line: nothing runs.
  PortClose();
  gLaunches = 0;
  EXPECT_EQ(ExternalRunCommands("true", "", {}), 1);
  EXPECT_EQ(gLaunches, 0);
}

}  // namespace
