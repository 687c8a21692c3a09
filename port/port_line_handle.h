// The open line handed to another program (an external protocol): the
// device's descriptor, held so that nothing closes or replaces it while the
// program uses it.
#pragma once

#include <functional>

// Calls use(fd) with the open line's descriptor and returns its result;
// returns -1 without calling it when no line is open (or a socket line's
// far side has gone).  The port reader should be suspended around it.
int PortWithLineHandle(const std::function<int(int fd)>& use);
