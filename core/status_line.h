// The status line under the terminal area: port and line settings, online
// time, clock, toggles and emulation, redrawn at most once a second by the
// status thread; and the three lines that replace it.
#pragma once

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
};

// The 80-character line for the inputs.
std::string StatusLineBuild(const StatusInputs& in);

struct StatusLineState {
  int clockSecond = -1;   // seconds of the clock last drawn
  time_t onlineSince = 0;
  bool wasOnline = false;
};

extern StatusLineState gStatusLine;

// Ends the status thread's half-second pause early (shutdown).
extern Signal gStatusWake;

// One pass of the status thread.
void StatusDraw();
// The status thread's loop.
void StatusThreadMain();

