// Running scripts in the terminal: the run with its help line, the command
// environment and the screen exit, the halt, the chained entry script, and
// the hooks the core and the dialer call.
#pragma once

#include <string>

// Runs the script to its end on the calling (command) thread; a name without
// a directory is looked for in the script path.  When the script dialled an
// entry that has a script, that script runs next with no parameters.
void ScriptRun(const std::string& name, const std::string& parameters);
// Asks the running script to stop (any thread); nothing when none runs.
void ScriptRequestHalt();
// The path a script name stands for: in the script path when it has no
// directory, found without regard to letter case.
std::string ScriptPathFor(const std::string& name);
// Installs the scripting layer's hooks in the core and the dialer.
void ScriptingInstall();
