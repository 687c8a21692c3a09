// The reply sender: a queue the display thread fills and a thread that
// writes each reply through the port's send-string operation, with the
// reply's pacing, in the order the requests arrived.
#include "emulation/replies.h"

#include "port/port_driver.h"

EmuReplyQueue gEmuReplies;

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

}  // namespace

EmuReplyQueue::~EmuReplyQueue() { EmuRepliesStop(); }

bool EmuQueueReply(const std::string& text, int pacingMs) {
  if (text.empty()) return true;
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.stopping || q.pendingBytes + text.size() > kReplyBacklogBytes) return false;
  q.pending.push_back({text, pacingMs});
  q.pendingBytes += text.size();
  if (!q.thread.joinable()) q.thread = std::thread(SenderMain);
  q.changed.notify_all();
  return true;
}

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
