// The emulations' host over the port driver: the reply sender (a queue the
// display thread fills and a thread that writes each reply through the
// port's send-string operation, with the reply's pacing, in the order the
// requests arrived), key codes written by the calling thread, and the bell
// on the speaker with bursts merged.
#include "core/emulation_host.h"

#include "platform/clock.h"
#include "port/port_driver.h"
#include "screen/windows.h"

EmuReplyQueue gEmuReplies;
EmuBellState gEmuBell;

namespace {

EmuReplyQueue& q = gEmuReplies;

// The length of the send-string step that starts at text[i]: a caret and
// the character it names, or one character.
size_t StepLength(const std::string& text, size_t i) { return text[i] == '^' && i + 1 < text.size() ? 2 : 1; }

// Writes one reply a step at a time, so a stop does not wait for a long
// answerback to finish.
void SendReply(const EmuReply& reply) {
  for (size_t i = 0; i < reply.text.size();) {
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.stopping) return;
    }
    size_t step = StepLength(reply.text, i);
    PortSendString(reply.text.substr(i, step).c_str(), reply.pacingMs);
    i += step;
  }
}

void SenderMain() {
  std::unique_lock<std::mutex> lock(q.mutex);
  for (;;) {
    q.changed.wait(lock, [] { return q.stopping || !q.pending.empty(); });
    if (q.stopping) break;
    EmuReply reply = std::move(q.pending.front());
    q.pending.pop_front();
    q.pendingBytes -= reply.text.size();
    q.sending = true;
    lock.unlock();
    SendReply(reply);
    lock.lock();
    q.sending = false;
    q.changed.notify_all();
  }
  q.sending = false;
  q.changed.notify_all();
}

// Queues a reply behind the ones before it; dropped when it does not fit.
void QueueReply(const std::string& text, int pacingMs) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.stopping || q.pendingBytes + text.size() > kReplyBacklogBytes) return;
  q.pending.push_back({text, pacingMs});
  q.pendingBytes += text.size();
  if (!q.thread.joinable()) q.thread = std::thread(SenderMain);
  q.changed.notify_all();
}

// Sounds the bell unless it sounded less than kBellMergeMs ago; true when
// it sounded.
bool BellSound() {
  uint32_t now = gEmuBell.clock ? gEmuBell.clock() : ClockMs();
  // Unsigned difference: right also when the clock wraps.
  if (gEmuBell.sounded && now - gEmuBell.lastMs < kBellMergeMs) return false;
  gEmuBell.sounded = true;
  gEmuBell.lastMs = now;
  Beep(1000);
  return true;
}

class PortHost : public EmuHost {
 public:
  void Reply(const std::string& text, int pacingMs) override { QueueReply(text, pacingMs); }
  void SendKey(const std::string& bytes, int pacingMs) override {
    // The send-string operation reads '^' as a control-character prefix; a
    // caret that is meant literally goes as "^^".
    std::string text;
    for (char b : bytes) {
      if (b == '^') text += '^';
      text += b;
    }
    PortSendString(text.c_str(), pacingMs);
  }
  void Bell(int pauseMs) override {
    if (BellSound()) SleepMs(pauseMs);
  }
};

PortHost gPortHost;

}  // namespace

EmuHost* EmulationPortHost() { return &gPortHost; }

EmuReplyQueue::~EmuReplyQueue() { EmuRepliesStop(); }

void EmuRepliesWait() {
  std::unique_lock<std::mutex> lock(q.mutex);
  q.changed.wait(lock, [] { return q.stopping || (q.pending.empty() && !q.sending); });
}

void EmuRepliesStop() {
  std::thread sender;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.thread.joinable()) return;
    q.stopping = true;
    q.pending.clear();
    q.pendingBytes = 0;
    sender = std::move(q.thread);
  }
  q.changed.notify_all();
  sender.join();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.stopping = false;
}
