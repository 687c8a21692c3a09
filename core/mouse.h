// The mouse thread: classifies the host's mouse events into clicks, double
// clicks and drags, and hands them to the terminal's mouse action, which
// sends the character under the pointer to the remote system.
#pragma once

#include <functional>

#include "platform/mouse.h"

enum MouseEventType {
  kMouseMove = 0,
  kMouseClick1 = 1,
  kMouseDouble1 = 2,
  kMouseDrag1 = 3,
  kMouseDragEnd1 = 4,
  kMouseClick2 = 5,
  kMouseDouble2 = 6,
  kMouseDrag2 = 7,
  kMouseDragEnd2 = 8,
};

// The click/double-click/drag state machine.  It is fed events read with
// waiting; after a release it sleeps and looks at the events already queued
// for a second press.
class MouseClassifier {
 public:
  using ReadQueued = std::function<bool(MouseEvent*)>;  // next queued event, no waiting
  using Sleep = std::function<void(int ms)>;
  using Output = std::function<void(int type, int column, int row)>;

  MouseClassifier(ReadQueued readQueued, Sleep sleep, Output output)
      : readQueued_(std::move(readQueued)), sleep_(std::move(sleep)), output_(std::move(output)) {}
  void Feed(const MouseEvent& event);

 private:
  enum class State { Idle, Button, Drag };
  void Released(const MouseEvent& event);

  ReadQueued readQueued_;
  Sleep sleep_;
  Output output_;
  State state_ = State::Idle;
  int button_ = 0;  // 1 or 2 while a button state lasts
  MouseEvent pressed_{};
};

// Starts the mouse thread with the terminal action (mode 1 at the end of
// start-up).  Without a mouse the thread ends at once.
void MouseStart();
void MouseStop();
void MouseSetMode(int mode);
int MouseGetMode();
// The terminal action for one classified event.
void MouseTerminalAction(int type, int column, int row);
