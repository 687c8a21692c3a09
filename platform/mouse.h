// Mouse events from the host (xterm mouse reporting in the terminal host,
// injected events in tests).
#pragma once

#include <cstdint>

struct MouseEvent {
  uint16_t buttons;  // bit 0 left, bit 1 right, bit 2 middle; 0 = released / moved
  int16_t column;    // 0-based
  int16_t row;       // 0-based
  uint32_t timeMs;
};

// Whether the host delivers mouse events at all; when not, MouseRead fails at once.
void MouseSetAvailable(bool available);
bool MouseAvailable();
void MousePush(const MouseEvent& event);
// Waits up to timeoutMs (-1 without limit) for the next event; false on timeout,
// when no mouse is available, or after MouseWakeAll.
bool MouseRead(MouseEvent* event, int timeoutMs);
void MouseWakeAll();
