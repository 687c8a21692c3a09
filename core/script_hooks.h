// What the terminal asks of the scripting layer, which sits above the core:
// running a script, halting it, and the learn recorder that watches keys and
// received text.  The scripting layer installs them before start-up; without
// them scripts are not available and nothing is recorded.
#pragma once

#include <cstdint>

struct ScriptHooks {
  // Runs a script to its end (a chained entry script included).
  void (*run)(const char* name, const char* parameters) = nullptr;
  // True while a script runs; halt asks it to stop (any thread); halting is
  // true from the halt request until the script has ended.
  bool (*running)() = nullptr;
  void (*halt)() = nullptr;
  bool (*halting)() = nullptr;
  // The learn recorder: on while a learn file is open; sees each key the
  // command thread handled and each received character the display thread
  // passes on; the LEARN SCRIPT command starts or stops it.
  bool (*learning)() = nullptr;
  void (*learnKey)(uint16_t code) = nullptr;
  void (*learnReceived)(uint8_t ch) = nullptr;
  void (*learnCommand)() = nullptr;
};

extern ScriptHooks gScriptHooks;

void ScriptHooksInstall(const ScriptHooks& hooks);
