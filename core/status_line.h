// The status line under the terminal area: port and line settings, online
// time, clock, toggles and emulation, redrawn at most once a second by the
// status thread; and the three lines that replace it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/event.h"

struct StatusInputs {
  bool portOpen;
  int port;  // 1..8 serial, 9 socket line
  int32_t speed;
  int parity, dataBits, stopBits;
  bool statusPort, statusOnlineTimer, statusClock;
  bool carrier;
  long onlineSeconds;  // since the carrier came
  int hour, minute, second;
  bool log, printer, capture, echo, xonXoff, lineFeeds, rtsCts, biosVideo;
  const char* emulationName;
  bool lineUtf8;  // the line's character set is UTF-8
};

// The 80-character line for the inputs.
std::string StatusLineBuild(const StatusInputs& in);

struct StatusLineState {
  int clockSecond = -1;   // seconds of the clock last drawn
  time_t onlineSince = 0;
  bool wasOnline = false;
  bool carrierUp = false;                // the carrier at the last watch
  std::atomic<bool> carrierLost{false};  // a loss not yet told by the display thread
};

extern StatusLineState gStatusLine;

// Ends the status thread's half-second pause early (shutdown).
extern Signal gStatusWake;

// One pass of the status thread.
void StatusDraw();
// Watches the carrier on every pass of the status thread, whether the line
// is shown or not: a carrier that goes away (and IgnoreCarrier off) is noted
// once, and the display thread is woken to tell it in the terminal area.
void StatusWatchCarrier();
// True once for each loss noted by StatusWatchCarrier.
bool StatusTakeCarrierLoss();
// The status thread's loop.
void StatusThreadMain();

