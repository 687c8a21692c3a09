// Mouse classification, the mouse thread and the terminal mouse action.
#include "core/mouse.h"

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/display.h"
#include "port/port_driver.h"

namespace {

// mode and stop are atomics because the mouse thread reads them while MouseSetMode, MouseStart and
// MouseStop write them from other threads.
struct MouseThreadState {
  std::thread thread;
  std::atomic<int> mode{0};
  std::atomic<bool> stop{false};
};

MouseThreadState gMouseThread;

// Button 1 maps to bit 1 and any other button to bit 2, the bits Feed tests in an event's buttons
// mask.
uint16_t ButtonBit(int button) { return static_cast<uint16_t>(button == 1 ? 1 : 2); }

// Classified events reach the terminal action only in mode 1; in any other mode they are dropped.
void Dispatch(int type, int column, int row) {
  if (gMouseThread.mode == 1) MouseTerminalAction(type, column, row);
}

// The classifier's own reads pass 0 and are used to look for events already queued; the thread's
// loop reads with -1 and ends when stop is set or MouseRead returns false.
void MouseThreadMain() {
  MouseClassifier classifier([](MouseEvent* e) { return MouseRead(e, 0); }, SleepMs, Dispatch);
  MouseEvent event;
  while (!gMouseThread.stop && MouseRead(&event, -1)) classifier.Feed(event);
}

}  // namespace

void MouseClassifier::Feed(const MouseEvent& e) {
  bool b1 = e.buttons & 1, b2 = e.buttons & 2;
  switch (state_) {
    case State::Idle:
      if (e.buttons == 0) {
        output_(kMouseMove, e.column, e.row);
      } else if (b1 || b2) {
        button_ = b1 ? 1 : 2;
        pressed_ = e;
        state_ = State::Button;
      }
      break;
    case State::Button:
      if (e.buttons == 0) {
        Released(e);
      } else if (e.buttons == ButtonBit(button_)) {
        if (e.column != pressed_.column || e.row != pressed_.row) {
          state_ = State::Drag;
          output_(button_ == 1 ? kMouseDrag1 : kMouseDrag2, e.column, e.row);
        }
      } else {
        state_ = State::Idle;
      }
      break;
    case State::Drag:
      if (e.buttons == ButtonBit(button_)) {
        output_(button_ == 1 ? kMouseDrag1 : kMouseDrag2, e.column, e.row);
      } else if (e.buttons == 0) {
        output_(button_ == 1 ? kMouseDragEnd1 : kMouseDragEnd2, e.column, e.row);
        // After a drag ends, one more queued event is read and thrown away before the next press
        // is taken.
        MouseEvent discard;
        readQueued_(&discard);
        state_ = State::Idle;
      }
      break;
  }
}

// After a release, a second press already queued within 250 ms makes a
// double click; otherwise it was a single click.
void MouseClassifier::Released(const MouseEvent& release) {
  // The state is reset first, so whatever is read below, the next Feed starts from Idle.
  state_ = State::Idle;
  sleep_(250);
  MouseEvent next;
  // Events read before a matching press are consumed and dropped.
  while (readQueued_(&next)) {
    if (next.buttons & ButtonBit(button_)) {
      output_(button_ == 1 ? kMouseDouble1 : kMouseDouble2, next.column, next.row);
      sleep_(20);
      return;
    }
  }
  output_(button_ == 1 ? kMouseClick1 : kMouseClick2, release.column, release.row);
}

void MouseTerminalAction(int type, int column, int row) {
  // Only a left click or a left double click acts; a double click on a 'Y' sends 'Y' and then
  // 0x0D.
  if (type != kMouseClick1 && type != kMouseDouble1) return;
  uint8_t cell[2];
  DisplayReadCells(row, column, cell, 1);
  PortWrite(cell[0]);
  if (type == kMouseDouble1) PortWrite(0x0D);
}

void MouseStart() {
  // stop is cleared before the thread starts, so MouseStart works again after MouseStop.
  gMouseThread.stop = false;
  gMouseThread.thread = std::thread(MouseThreadMain);
}

void MouseStop() {
  // stop is set before the wake-up, so the woken loop sees it and exits, and the join can return.
  gMouseThread.stop = true;
  MouseWakeAll();
  if (gMouseThread.thread.joinable()) gMouseThread.thread.join();
}

void MouseSetMode(int mode) { gMouseThread.mode = mode; }

int MouseGetMode() { return gMouseThread.mode; }
