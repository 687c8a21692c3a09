// Terminal threads, gates, pause/resume, break handling and shutdown.
#include "core/session.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "capture/capture_state.h"
#include "capture/scrollback.h"
#include "keys/macro_file.h"
#include "core/config.h"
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
#include "screen/virtual_screen.h"

Event RxGate{true};
Event StatusGate{true};
Event KeyGate{true};
std::atomic<bool> ExitRequested{false};

namespace {

std::thread gStatusThread, gDisplayThread, gCommandThread, gScreenThread;
std::atomic<int> gStatusThreadId{0}, gScreenThreadId{0};
bool (*gScriptRunning)() = nullptr;
void (*gScriptHalt)() = nullptr;
// The thread running the shutdown, once one is; a call from inside it means
// something failed during the exit itself.
std::atomic<bool> gExiting{false};
std::atomic<std::thread::id> gExitThread{};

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

}  // namespace

void SessionSetScriptHalt(bool (*running)(), void (*halt)()) {
  gScriptRunning = running;
  gScriptHalt = halt;
}

void TerminalPause() {
  RxGate.Reset();
  StatusGate.Reset();
  KeyGate.Reset();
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

void SessionStartThreads() {
  ExitRequested = false;
  RxGate.Post();
  StatusGate.Post();
  KeyGate.Post();
  gStatusThread = std::thread([] {
    gStatusThreadId = ThreadCurrentId();
    StatusThreadMain();
  });
  gDisplayThread = std::thread(DisplayThreadMain);
  gCommandThread = std::thread(CommandThreadMain);
  gScreenThread = std::thread(ScreenThreadMain);
}

void SessionStopThreads() {
  ExitRequested = true;
  RxGate.Post();
  StatusGate.Post();
  KeyGate.Post();
  KeyboardWakeAll();
  PortWakeReaders();
  gVsChanged.Notify();
  gStatusWake.Notify();
  for (std::thread* t : {&gStatusThread, &gDisplayThread, &gCommandThread, &gScreenThread}) {
    if (!t->joinable()) continue;
    if (t->get_id() == std::this_thread::get_id())
      t->detach();
    else
      t->join();
  }
}

void SessionTransferPriorities(bool transferring) {
  ThreadSetIdle(gStatusThreadId, transferring);
  ThreadSetIdle(gScreenThreadId, transferring);
}

void OnBreakSignal() {
  if (gScriptRunning && gScriptRunning()) {
    if (gScriptHalt) gScriptHalt();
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

void ExitAfterFailure(const char* message) {
  HostStop();
  if (message && *message) std::fprintf(stderr, "krterm: %s\n", message);
  std::fflush(stderr);
  _exit(1);
}

void ExitProgram() {
  if (gExiting.exchange(true)) {
    // The shutdown called again from its own thread: a file of the exit
    // sequence failed and its report asked for the exit.  Waiting for the
    // first call would wait for ourselves.
    if (gExitThread.load() == std::this_thread::get_id())
      ExitAfterFailure("the shutdown could not be completed");
    // Another thread (a signal): the first caller ends the process; should it
    // not do so in time, this one does.
    SleepMs(3000);
    ExitAfterFailure("the shutdown did not finish");
  }
  gExitThread = std::this_thread::get_id();
  MacroSave();
  if (gConfig.Options.Log) LogStop(1);
  ConSetLines25();
  EmuDone();
  ConfigSave();
  CursorSolid();
  HostStop();
  StatusPipeClose();
  std::fputs("\n\rThank you for using Kestrune Communications\n\r\n\r", stdout);
  std::fflush(stdout);
  _exit(0);
}
