// Host selection and the headless host: no terminal at all; tests type with
// KeyboardPush and read the display back directly.
#include "platform/host.h"

#include <cstdio>

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/mouse.h"
#include "platform/terminal_host.h"

namespace {

struct HostState {
  std::mutex mutex;
  std::atomic<HostKind> kind{HostKind::Headless};
  std::atomic<bool> running{false};
  std::atomic<int> bells{0};
};

HostState gHost;

constexpr int kHeadlessRows = 50;

}  // namespace

bool HostStart(HostKind kind) {
  std::lock_guard<std::mutex> lock(gHost.mutex);
  if (gHost.running.load()) {
    if (gHost.kind.load() == kind) return true;
    if (gHost.kind.load() == HostKind::Terminal) TerminalHostStop();
    gHost.running = false;
  }
  if (kind == HostKind::Terminal) {
    if (!TerminalHostStart()) return false;
  } else {
    MouseSetAvailable(false);
  }
  gHost.kind = kind;
  gHost.running = true;
  return true;
}

void HostStop() {
  // The terminal host guards its own teardown and may be stopped from any
  // thread, including its own (where taking the lock could deadlock).
  if (gHost.kind.load() == HostKind::Terminal) TerminalHostStop();
  gHost.running = false;
}

void HostFatalExit(const std::string& message) {
  HostStop();
  if (!message.empty()) std::fprintf(stderr, "krterm: %s\n", message.c_str());
  std::fflush(stderr);
  _exit(1);
}

HostKind HostCurrentKind() { return gHost.kind.load(); }
bool HostRunning() { return gHost.running.load(); }

void HostSuspend() {
  if (gHost.running.load() && gHost.kind.load() == HostKind::Terminal) TerminalHostSuspend();
}

void HostResume() {
  if (gHost.running.load() && gHost.kind.load() == HostKind::Terminal) TerminalHostResume();
}

void HostBell() {
  ++gHost.bells;
  if (gHost.running.load() && gHost.kind.load() == HostKind::Terminal) TerminalHostBell();
}

int HostBellCount() { return gHost.bells.load(); }

void HostSetTitle(const char* title) {
  if (title != nullptr && gHost.running.load() && gHost.kind.load() == HostKind::Terminal) {
    TerminalHostSetTitle(title);
  }
}

int HostTerminalRows() {
  if (gHost.running.load() && gHost.kind.load() == HostKind::Terminal) return TerminalHostRows();
  return kHeadlessRows;
}
