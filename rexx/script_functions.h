// The external functions scripts call: 27 names ending in "KR", in the order
// they are registered (SetKR first).  Each returns false to the interpreter
// for an incorrect call (a wrong number of arguments) and then does nothing.
#pragma once

#include <vector>

#include "rexx/rexx_engine.h"

const std::vector<RexxFunctionEntry>& ScriptFunctions();
