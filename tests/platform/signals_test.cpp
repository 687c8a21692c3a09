// Signals reach their handlers on the signal thread; SIGPIPE is ignored.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<int> gTerminates{0};
std::atomic<int> gInterrupts{0};

void OnTerminate() { ++gTerminates; }
void OnInterrupt() { ++gInterrupts; }

bool WaitForCount(std::atomic<int>& counter, int want) {
  for (int i = 0; i < 500 && counter.load() < want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return counter.load() == want;
}

// Runs in a freshly started child process, so no thread of another test can
// take the signals instead of the signal thread.
void SignalChild() {
  SignalsBlock();
  SignalsStart(OnTerminate, OnInterrupt);
  kill(getpid(), SIGHUP);
  if (!WaitForCount(gTerminates, 1)) std::fprintf(stderr, "SIGHUP not handled\n"), std::exit(1);
  kill(getpid(), SIGTERM);
  if (!WaitForCount(gTerminates, 2)) std::fprintf(stderr, "SIGTERM not handled\n"), std::exit(1);
  kill(getpid(), SIGINT);
  if (!WaitForCount(gInterrupts, 1)) std::fprintf(stderr, "SIGINT not handled\n"), std::exit(1);
  if (gTerminates.load() != 2) std::fprintf(stderr, "SIGINT ran the terminate handler\n"), std::exit(1);

  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  close(fds[0]);
  char byte = 0;
  if (write(fds[1], &byte, 1) != -1 || errno != EPIPE) std::fprintf(stderr, "no EPIPE\n"), std::exit(1);
  std::fprintf(stderr, "signals ok\n");
  std::exit(0);
}

TEST(Signals, HandlersRunAndPipeErrorsReturn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SignalChild(), ::testing::ExitedWithCode(0), "signals ok");
}

}  // namespace
