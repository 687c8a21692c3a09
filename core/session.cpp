// Terminal threads, gates, pause/resume, break handling and shutdown.
#include "core/session.h"

#include "core/script_hooks.h"

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "capture/capture_state.h"
#include "capture/scrollback.h"
#include "keys/macro_file.h"
#include "config/config.h"
#include "core/mouse.h"
#include "core/phone_book_session.h"
#include "core/status_line.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/thread_priority.h"
#include "port/port_driver.h"
#include "port/status_pipe.h"
#include "screen/console.h"
#include "screen/dir_tree.h"
#include "screen/virtual_screen.h"

Event RxGate{true};
Event StatusGate{true};
Event KeyGate{true};
std::atomic<bool> ExitRequested{false};

namespace {

// A terminal thread that parks at a gate: TerminalPause waits for it there.
struct GatedThread {
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<std::thread::id> id{};
  Event* gate;
  void (*wake)();  // ends a wait of the thread elsewhere than at its gate
};

void WakeDisplayThread() { PortWakeReaders(); }
void WakeStatusThread() { gStatusWake.Notify(); }
void WakeCommandThread() { KeyboardWakeAll(); }

GatedThread gStatusThread{{}, {false}, {}, &StatusGate, WakeStatusThread};
GatedThread gDisplayThread{{}, {false}, {}, &RxGate, WakeDisplayThread};
GatedThread gCommandThread{{}, {false}, {}, &KeyGate, WakeCommandThread};
std::thread gScreenThread;
// The threads' handles: set by the thread that starts them, and read by the
// one that ends them, which may be the signal thread.
std::mutex gThreadsMutex;
std::atomic<int> gStatusThreadId{0}, gScreenThreadId{0};

// Work posted for the command thread.
std::mutex gPostedMutex;
std::deque<std::function<void()>> gPosted;
// The thread running the shutdown, once one is; a call from inside it means
// something failed during the exit itself.
std::atomic<bool> gExiting{false};
std::atomic<std::thread::id> gExitThread{};
// Set by whichever thread runs the close-down a signal asked for: the
// command thread, or the signal thread when the command thread is held.
std::atomic<bool> gSignalExitTaken{false};
// How long the command thread has to take a signal's close-down, and how long
// a shutdown that has begun may take before the process is ended without it.
constexpr int kSignalTakeOverMs = 3000;
constexpr int kShutdownLimitMs = 10000;

// Copies the changed part of the virtual screen to the display whenever the
// writers leave something, and collects bursts into fewer writes.
void ScreenThreadMain() {
  gScreenThreadId = ThreadCurrentId();
  while (!ExitRequested) {
    gVsChanged.WaitFor(-1);
    if (ExitRequested) break;
    RxGate.Wait(5);
    VsFlush();
    SleepMs(2);
  }
}

// Asks the terminal threads to end and waits for them; the command thread
// only when withCommandThread (the caller may be it, or it may be held in a
// wait that never looks at the exit).
void StopThreads(bool withCommandThread) {
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  ExitRequested = true;
  RxGate.Post();
  StatusGate.Post();
  KeyGate.Post();
  KeyboardWakeAll();
  PortWakeReaders();
  gVsChanged.Notify();
  gStatusWake.Notify();
  for (std::thread* t : {&gStatusThread.thread, &gDisplayThread.thread, &gCommandThread.thread, &gScreenThread}) {
    if (!t->joinable() || (t == &gCommandThread.thread && !withCommandThread)) continue;
    if (t->get_id() == std::this_thread::get_id())
      t->detach();
    else
      t->join();
  }
}

// The close-down and the exit a signal asked for, run once by whichever
// thread takes them first.
void SignalCloseDown() {
  if (gSignalExitTaken.exchange(true)) return;
  TerminalPause();
  // The exit may already run on another thread (Alt-X); it ends the process.
  if (!ExitInProgress()) SessionCloseDown();
  ExitProgram();
}

void StartGated(GatedThread& t, void (*main)()) {
  t.running = true;
  t.thread = std::thread([&t, main] {
    t.id = std::this_thread::get_id();
    main();
    t.running = false;
  });
}

// Waits until the thread has parked at its gate, waking it from its other
// waits (data, the status pause, a key) as often as needed.  A thread that
// has ended, or a gate posted again meanwhile, ends the wait.
void WaitForPark(GatedThread& t) {
  if (!t.running || t.id.load() == std::this_thread::get_id()) return;
  while (t.running && !ExitRequested && !t.gate->IsPosted()) {
    t.wake();
    if (t.gate->WaitParked(1, 20)) return;
  }
}

}  // namespace

void TerminalPause() {
  RxGate.Reset();
  StatusGate.Reset();
  KeyGate.Reset();
  for (GatedThread* t : {&gDisplayThread, &gStatusThread, &gCommandThread}) WaitForPark(*t);
  while (VsPending()) {
    VsFlush();
    SleepMs(10);
  }
}

void TerminalResume() {
  RxGate.Post();
  StatusGate.Post();
  KeyGate.Post();
}

void SessionPost(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(gPostedMutex);
    gPosted.push_back(std::move(work));
  }
  KeyboardWakeAll();
}

bool SessionRunPosted() {
  bool ran = false;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(gPostedMutex);
      if (gPosted.empty()) return ran;
      work = std::move(gPosted.front());
      gPosted.pop_front();
    }
    work();
    ran = true;
  }
}

void SessionStartThreads() {
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  ExitRequested = false;
  // A start-up script waits for the remote's first words itself: received
  // data stays queued for it instead of being shown before it begins.
  if (gTerminal.startupScript.empty())
    RxGate.Post();
  else
    RxGate.Reset();
  StatusGate.Post();
  KeyGate.Post();
  StartGated(gStatusThread, [] {
    gStatusThreadId = ThreadCurrentId();
    StatusThreadMain();
  });
  StartGated(gDisplayThread, DisplayThreadMain);
  StartGated(gCommandThread, CommandThreadMain);
  gScreenThread = std::thread(ScreenThreadMain);
}

void SessionStopThreads() {
  StopThreads(true);
  // Work nobody will carry out now.
  std::lock_guard<std::mutex> lock(gPostedMutex);
  gPosted.clear();
}

void SessionTransferPriorities(bool transferring) {
  ThreadSetIdle(gStatusThreadId, transferring);
  ThreadSetIdle(gScreenThreadId, transferring);
}

void SessionExitOnSignal() {
  if (!ExitInProgress()) SessionPost(SignalCloseDown);
  uint32_t asked = ClockMs();
  while (!gSignalExitTaken && !ExitInProgress() && ClockMs() - asked < kSignalTakeOverMs) SleepMs(10);
  if (!gSignalExitTaken.exchange(true) && !ExitInProgress()) {
    // The command thread is held elsewhere: the threads that can end do, and
    // the close-down runs here.
    StopThreads(false);
    SessionCloseDown();
    ExitProgram();
  }
  // The shutdown runs on another thread and ends the process; should it not
  // do so in time, this thread does.
  SleepMs(kShutdownLimitMs);
  ExitAfterFailure("the shutdown did not finish");
}

void OnBreakSignal() {
  if (gScriptHooks.running && gScriptHooks.running()) {
    if (gScriptHooks.halt) gScriptHooks.halt();
    return;
  }
  PortWrite(0x03);
}

void SessionCloseDown() {
  ConWindow(1, 1, 80, 25);
  ConGotoXY(1, 25);
  ConClearToEol();
  PortClose();
  ScrollbackStop();
}

bool ExitInProgress() { return gExiting.load(); }

void ExitAfterFailure(const char* message) { HostFatalExit(message ? message : ""); }

void ExitProgram(int exitCode) {
  if (gExiting.exchange(true)) {
    // The shutdown called again from its own thread: a file of the exit
    // sequence failed and its report asked for the exit.  Waiting for the
    // first call would wait for ourselves.
    if (gExitThread.load() == std::this_thread::get_id())
      ExitAfterFailure("the shutdown could not be completed");
    // Another thread (a signal): the first caller ends the process; should it
    // not do so in time, this one does.
    SleepMs(kShutdownLimitMs);
    ExitAfterFailure("the shutdown did not finish");
  }
  gExitThread = std::this_thread::get_id();
  // Threads that end on their own are joined (TreeStop: the navigator's tree
  // walker, kept while its tree is), the others ended by their owners' stop
  // calls or by the end of the process.
  MouseStop();
  TreeStop();
  MacroSave();
  SessionReleasePhoneBook();
  if (gConfig.Options.Log) LogStop(1);
  ConSetLines25();
  EmuDone();
  ConfigSave();
  CursorSolid();
  HostStop();
  // The main thread serves the transfer status socket: it closes it.
  StatusPipeStop();
  std::fputs("\n\rThank you for using Kestrune Communications\n\r\n\r", stdout);
  std::fflush(stdout);
  _exit(exitCode);
}
