// The shutdown when one of its own files cannot be written: it ends with exit
// code 1 instead of waiting on itself, also while other threads wait.  The
// shutdown a signal asks for, run by the command thread, or by the signal's
// thread when the command thread is held elsewhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "config/config.h"
#include "core/session.h"
#include "core/programs.h"
#include "keys/keys_fatal.h"
#include "emulation/emulation.h"
#include "keys/macro_file.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "screen/virtual_screen.h"
#include "support/temp_dir.h"

namespace {

// Runs the shutdown in a directory where `prepare` has broken one file.
void ExitWith(void (*prepare)(const TempDir&)) {
  TempDir dir;
  if (chdir(dir.path().c_str()) != 0) _exit(9);
  ConfigSetCreationDefaults(0, 25);
  KeysSetFileErrorExit(FileErrorExit);  // as the start-up installs it
  prepare(dir);
  std::thread waiter([] { KeyboardWaitAvailable(-1); });
  waiter.detach();
  ExitProgram();
}

TEST(ExitProgramDeathTest, FailuresDuringTheShutdownEndItWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The macro file's directory is gone.
  EXPECT_EXIT(ExitWith([](const TempDir& dir) {
                CONFIG_SET_TEXT(gConfig.Options.MacroFile, dir.File("gone/KR.MAC"));
                gMacros.loaded = true;
              }),
              ::testing::ExitedWithCode(1), "Sorry: ERROR while using macro file");
  // KR.CFG cannot be replaced (a directory holds its name).
  EXPECT_EXIT(ExitWith([](const TempDir& dir) {
                if (mkdir(dir.File("KR.CFG").c_str(), 0700) != 0) _exit(9);
              }),
              ::testing::ExitedWithCode(1), "cannot write KR.CFG");
  // Nothing broken: the shutdown ends with 0 and says goodbye.
  EXPECT_EXIT(ExitWith([](const TempDir&) {}), ::testing::ExitedWithCode(0), "");
}

// The terminal threads on the headless host, no line; SIGTERM's handler
// called from a thread of its own as the signal thread calls it.  The process
// must end with 0 before `limitMs`, else it ends with 7.
[[noreturn]] void SignalExitWithin(int limitMs, bool holdCommandThread) {
  TempDir dir;
  if (chdir(dir.path().c_str()) != 0) _exit(9);
  ConfigSetCreationDefaults(0, 25);
  if (!HostStart(HostKind::Headless)) _exit(9);
  DisplaySetRows(25);
  VsInit(24);
  EmuSelect(0);
  SessionStartThreads();
  // Work that keeps the command thread from ever reading a key again.
  if (holdCommandThread) SessionPost([] { SleepMs(60000); });
  SleepMs(100);
  std::thread([] { SessionExitOnSignal(); }).detach();
  SleepMs(limitMs);
  _exit(7);
}

TEST(SignalExitDeathTest, TheCommandThreadClosesDownAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Well inside the time the command thread has to take the close-down.
  EXPECT_EXIT(SignalExitWithin(2000, false), ::testing::ExitedWithCode(0), "");
}

TEST(SignalExitDeathTest, AHeldCommandThreadDoesNotKeepTheProgramRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SignalExitWithin(8000, true), ::testing::ExitedWithCode(0), "");
}

}  // namespace
