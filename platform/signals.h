// Process signals.  SIGTERM and SIGHUP run the orderly shutdown; SIGINT runs
// the break routine.  The handlers run on a dedicated thread (signals are
// blocked in every other thread and taken with sigwait), so they may do
// ordinary work; what belongs to another thread they ask that thread for.
#pragma once

// Blocks the handled signals in the calling thread; call first thing in
// main, before any thread exists, so every thread inherits the mask.  SIGPIPE
// and SIGXFSZ are ignored: writes fail with EPIPE or EFBIG instead.
void SignalsBlock();
// Starts the signal thread.  Either handler may be null.
void SignalsStart(void (*onTerminate)(), void (*onInterrupt)());
