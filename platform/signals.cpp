// Process signals taken on a dedicated thread with sigwait.
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace {

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  return set;
}

void SignalLoop(void (*onTerminate)(), void (*onInterrupt)()) {
  sigset_t set = HandledSignals();
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    if (sig == SIGINT) {
      if (onInterrupt) onInterrupt();
    } else if (onTerminate) {
      onTerminate();
    }
  }
}

}  // namespace

void SignalsBlock() {
  sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A write to a closed socket or pipe must fail with EPIPE, not end the program.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write past the file size limit (ulimit -f) must fail with EFBIG, so
  // a download ends with a disk error instead of ending the program.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void SignalsStart(void (*onTerminate)(), void (*onInterrupt)()) {
  // The thread takes its mask from its creator; make sure the signals stay blocked in it.
  sigset_t set = HandledSignals(), old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  std::thread(SignalLoop, onTerminate, onInterrupt).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
