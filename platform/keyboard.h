// The key queue: 16-bit PC key codes (scan code << 8 | character).  The
// terminal host decodes terminal input into it; tests push codes directly.
#pragma once

#include <cstdint>

void KeyboardPush(uint16_t code);
// True and the next code without removing it, when one is waiting.
bool KeyboardPeek(uint16_t* code);
// Takes the next code; waits up to timeoutMs (0 no wait, -1 without limit).
bool KeyboardRead(uint16_t* code, int timeoutMs);
// Waits up to timeoutMs until a key is waiting (without taking it).
bool KeyboardWaitAvailable(int timeoutMs);
void KeyboardFlush();
// Wakes every waiter at once (shutdown, work posted for the command thread);
// their waits return false when no key is waiting.
void KeyboardWakeAll();
// The wake-ups so far.  A wait given this count returns at once when a
// wake-up came after the count was read, also one that came before the wait
// began, so a reader that checks for work between the two misses none.
unsigned KeyboardWakeCount();
bool KeyboardWaitAvailableSince(unsigned wakeCount, int timeoutMs);

// Ctrl-C / Ctrl-Break: the host calls KeyboardBreak, which runs the handler.
void KeyboardSetBreakHandler(void (*handler)());
void KeyboardBreak();
