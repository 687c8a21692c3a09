// Running REXX scripts through the interpreter's SAA interface.  Only this
// folder talks to the interpreter: it registers the program's functions, the
// subcommand environment and the screen exit around each run, and passes a
// halt request on to the interpreter.
#pragma once

#include <functional>
#include <string>
#include <vector>

// One external function: its name and what it does with its arguments.  It
// returns false for an incorrect call (the interpreter reports it).
using RexxFunctionBody = std::function<bool(const std::vector<std::string>& args, std::string* result)>;
struct RexxFunctionEntry {
  std::string name;
  RexxFunctionBody body;
};

// Where a script's SAY and trace lines go, where interactive trace input
// comes from, and what runs a command addressed to the environment (its
// return code becomes RC).
struct RexxScriptHooks {
  std::function<void(const std::string& line)> say;
  std::function<std::string()> readLine;
  std::function<int(const std::string& command)> command;
};

struct RexxRunResult {
  int startCode = 0;      // the interpreter's own code: 0 ran, negative a REXX error
  short returnCode = 0;   // the number the script returned, when it returned one
  std::string result;     // what the script returned
};

// Sets the interpreter's options for the program's scripts; call once at
// start-up, before other threads exist (it changes the environment).  A
// function name that is neither built in nor the program's is an error
// ("Routine not found"), never tried as a shell command.
void RexxSetUp();

// Runs the script file with one argument string.  Functions and the
// environment `environment` are registered before the run and removed after
// it.
RexxRunResult RexxRunScript(const std::string& path, const std::string& argument,
                            const std::vector<RexxFunctionEntry>& functions, const std::string& environment,
                            const RexxScriptHooks& hooks);

// Asks the running script to stop (any thread).  The interpreter takes it at
// its next clause; a script that waits in one of the program's functions
// stops when that function returns, so those functions end their waits on a
// halt of their own.
void RexxRequestHalt();
