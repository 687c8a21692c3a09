// Running scripts in the terminal: the help line while one runs, the command
// environment (commands go to the command processor, their exit status comes
// back in RC), SAY and trace lines on the terminal screen, the halt, and the
// entry script a DialKR connection leaves, run once the calling script ends.
#include "rexx/script_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "core/programs.h"
#include "core/script_hooks.h"
#include "core/terminal.h"
#include "dialer/dialer.h"
#include "emulation/emulation.h"
#include "platform/file_names.h"
#include "platform/keyboard.h"
#include "platform/key_codes.h"
#include "rexx/learn_recorder.h"
#include "rexx/rexx_engine.h"
#include "rexx/script_functions.h"
#include "rexx/script_state.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"

namespace {

constexpr const char* kEnvironment = "SubCmdKR";

// SAY and trace output: one line on the terminal screen through the
// emulation, in the message colours, as if received.
void SayLine(const std::string& line) { TerminalMessage((line + "\r\n").c_str()); }

// Interactive trace input: a line typed at the terminal, shown as typed.
std::string ReadTraceLine() {
  std::string line;
  for (;;) {
    uint16_t key = GetKey(0);
    uint8_t c = static_cast<uint8_t>(key & 0xFF);
    if (c == '\r') break;
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        EmuFeedString("\b \b");
      }
      continue;
    }
    if (c < ' ') continue;
    line += static_cast<char>(c);
    char echo[2] = {static_cast<char>(c), '\0'};
    EmuFeedString(echo);
  }
  EmuFeedString("\r\n");
  return line;
}

// A command addressed to the environment: run by the command processor on
// the whole screen, the terminal's screen put back afterwards.  Its exit
// status is the script's RC (-1 when it could not be started).
int RunEnvironmentCommand(const std::string& command) {
  if (command.find_first_not_of(' ') == std::string::npos) return 0;
  SavedScreen saved;
  ScreenSave(&saved);
  ConWindow(1, 1, 80, gConfig.Display.ScreenRows);
  ConClearWindow();
  int status = -1;
  RunProgram(command, &status);
  ScreenRestore(&saved);
  return status;
}

bool Running() { return gScript.running.load(); }
bool Halting() { return gScript.running.load() && gScript.haltRequested.load(); }
void Halt() { ScriptRequestHalt(); }
void RunHook(const char* name, const char* parameters) { ScriptRun(name, parameters ? parameters : ""); }

// One script from start to end.
void RunOne(const std::string& name, const std::string& parameters) {
  std::string path = ScriptPathFor(name);
  HelpLineShow("\xB1 KR \xB1 REXX script is currently running             \xB1 Press CTRL-BREAK to halt \xB1");
  if (std::FILE* probe = std::fopen(path.c_str(), "r")) {
    std::fclose(probe);
  } else {
    // The interpreter's own report of a missing file goes to the standard
    // error stream, which the full-screen terminal does not show.
    SayLine("Script not found: " + path);
    return;
  }
  static const RexxScriptHooks hooks{SayLine, ReadTraceLine, RunEnvironmentCommand};
  gScript.haltRequested = false;
  gScript.chainPending = false;
  gScript.running = true;
  RexxRunScript(path, parameters, ScriptFunctions(), kEnvironment, hooks);
  gScript.running = false;
  gScript.haltRequested = false;
}

}  // namespace

std::string ScriptPathFor(const std::string& name) {
  char setting[sizeof gConfig.Options.ScriptPath + 1] = {};
  std::memcpy(setting, gConfig.Options.ScriptPath, sizeof gConfig.Options.ScriptPath);
  std::string path = name;
  if (setting[0] != '\0' && name.find('/') == std::string::npos) {
    path = setting;
    if (path.back() != '/') path += '/';
    path += name;
  }
  // Names typed in upper case (commands are upper-cased) still find the
  // file in the letter case it has on disk; relative paths are taken from
  // the current directory, like the command processor does.
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (dir.empty() || dir[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    dir = dir.empty() ? std::string(cwd) : std::string(cwd) + "/" + dir;
  }
  return FindFileNoCase(dir, file);
}

void ScriptRun(const std::string& name, const std::string& parameters) {
  RunOne(name, parameters);
  // A script that dialled an entry with a script of its own was stopped
  // after the connection; the entry's script runs now, with no parameters.
  while (gScript.chainPending) {
    gScript.chainPending = false;
    std::string next = gTerminal.connectScript;
    if (!next.empty()) RunOne(next, "");
  }
  gTerminal.connectScript.clear();
}

void ScriptRequestHalt() {
  if (!gScript.running) return;
  gScript.haltRequested = true;
  RexxRequestHalt();
  // A wait for a key or a prompt notices the halt now, not at its next poll.
  KeyboardWakeAll();
}

void ScriptingInstall() {
  RexxSetUp();
  ScriptHooks hooks;
  hooks.run = RunHook;
  hooks.running = Running;
  hooks.halt = Halt;
  hooks.halting = Halting;
  hooks.learning = LearnActive;
  hooks.learnKey = LearnRecordKey;
  hooks.learnReceived = LearnRecordReceived;
  hooks.learnCommand = LearnCommand;
  ScriptHooksInstall(hooks);
  // An entry's script is learned where its later runs will look for it.
  DialerSetLearnStarter([](const char* name) { LearnStartFile(ScriptPathFor(name ? name : "").c_str()); });
}
