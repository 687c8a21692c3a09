// The start-up sequence of krterm.
#pragma once

struct StartupOptions {
  bool headless = false;   // no terminal: the headless host
};

// Runs the start-up sequence and then serves the main thread's loop; does
// not return.
[[noreturn]] void KrtermMain(int argc, char** argv, const StartupOptions& options);

// The parts of the sequence a test can run on its own.
void StartupParseArguments(int argc, char** argv);
// Loads KR.CFG, creating it with the built-in values when missing; returns
// true when it was created.
bool StartupLoadConfig();
void StartupDrawCurtain();
