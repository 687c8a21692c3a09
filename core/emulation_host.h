// The emulations' host in the running program: replies to the remote system
// are queued for a sender thread of their own and written, paced, to the
// port, so the screen goes on showing what follows the request while the
// reply goes out; the codes of keys go to the port at once; bells that come
// close together sound once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "emulation/emu_host.h"

// The host start-up installs (EmuSetHost).
EmuHost* EmulationPortHost();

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

// Waits until every queued reply has been written.
void EmuRepliesWait();
// Ends the sender thread; queued replies that have not gone out are dropped.
void EmuRepliesStop();

// Bells that come closer together than this are one bell: a burst of BEL
// bytes sounds once and holds up the screen for one pause only.
constexpr uint32_t kBellMergeMs = 200;

// When the bell last sounded, on a clock a test may replace.
struct EmuBellState {
  uint32_t (*clock)() = nullptr;  // null: ClockMs
  bool sounded = false;
  uint32_t lastMs = 0;
};
extern EmuBellState gEmuBell;
