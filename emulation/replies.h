// Replies of the emulations to the remote system (the answerback, device and
// cursor reports): queued by the display thread and written, paced, by a
// thread of their own, so the screen goes on showing what follows the
// request while the reply goes out.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Reply bytes that may wait at most; a reply that does not fit is dropped,
// as a terminal whose transmit buffer is full drops what it cannot hold.
constexpr size_t kReplyBacklogBytes = 256;

struct EmuReply {
  std::string text;  // in the caret notation of PortSendString
  int pacingMs = 0;
};

struct EmuReplyQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<EmuReply> pending;
  size_t pendingBytes = 0;
  bool sending = false;  // a reply is being written
  bool stopping = false;
  std::thread thread;

  ~EmuReplyQueue();
};

extern EmuReplyQueue gEmuReplies;

// Queues a reply; the sender writes it with PortSendString(text, pacingMs)
// after the replies queued before it.  Returns false when it was dropped.
bool EmuQueueReply(const std::string& text, int pacingMs);
// Waits until every queued reply has been written.
void EmuRepliesWait();
// Ends the sender thread; queued replies that have not gone out are dropped.
void EmuRepliesStop();
