// What every emulation fuzz target shares: a headless 24-row virtual screen
// over the in-memory display, port pauses and the bell made silent, and a
// receive loop that feeds the input through EmuReceive of a freshly selected
// emulation, flushing every few kilobytes as the screen thread would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "emulation/emulation.h"
#include "platform/display.h"
#include "port/port_driver.h"
#include "screen/virtual_screen.h"

constexpr size_t kFuzzFlushEvery = 4096;

inline void FuzzSetUpScreen() {
  ConfigSetCreationDefaults(0, 25);
  DisplaySetRows(25);
  VsInit(24);
  PortSetSleepFunction([](int) {});
  // As under a receive backlog: scrolls are collected, not flushed one by one.
  VsSetBacklogSource([]() -> int32_t { return 1 << 20; });
}

// Feeds data to emulation `number` on a cleared screen.  resetState puts the
// emulation's own state back to start-up values so each input runs alone.
inline void FuzzReceive(int number, void (*resetState)(), const uint8_t* data, size_t size) {
  VsInit(24);
  VsSetRegion(1, 24, 0);
  LbReset();
  ScrollbackClear();
  if (resetState) resetState();
  EmuSelect(number);
  gEmulationOps.Bell = [] {};
  for (size_t i = 0; i < size; ++i) {
    EmuReceive(data[i], data[i]);
    if (i % kFuzzFlushEvery == kFuzzFlushEvery - 1) VsFlush();
  }
  EmuFlush();
}
