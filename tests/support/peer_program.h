// A peer program on the far end of a line in tests and benchmarks: started
// with one descriptor as its standard input and output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts args[0] (a full path) in `cwd` with `fd` as standard input and
// output and standard error on /dev/null; the child's pid, or -1.
pid_t SpawnOnLine(int fd, const std::string& cwd, const std::vector<std::string>& args);
