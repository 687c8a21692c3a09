// The start-up sequence of krterm.
#pragma once

#include <string>
#include <vector>

struct StartupOptions {
  bool headless = false;   // no terminal: the headless host
};

// Runs the start-up sequence and then serves the main thread's loop; does
// not return.
[[noreturn]] void KrtermMain(int argc, char** argv, const StartupOptions& options);

// The parts of the sequence a test can run on its own.
void StartupParseArguments(int argc, char** argv);
// What loading the configuration found.
struct StartupConfigResult {
  bool created = false;               // there was none: made with the built-in values
  std::vector<std::string> repaired;  // fields that held values they cannot have
  bool keptCopy = false;              // the damaged file was copied to KR.CFG.bad
};
// Loads KR.CFG, creating it with the built-in values when missing; fields
// that hold impossible values get their first-run values in the record (the
// file is left alone).
StartupConfigResult StartupLoadConfig();
// The one start-up message naming the replaced fields ("" when none).
std::string StartupRepairMessage(const StartupConfigResult& result);
void StartupDrawCurtain();

// The transfers' ways into the session: the other threads' priorities while
// one runs, and automatic downloads, which the display thread hands to the
// command thread to run with the terminal paused.
void StartupInstallTransferHooks();
