// Test helpers for the far end of a line: a listening Unix socket in a
// temporary directory, and reads that wait (with a generous limit) for
// expected bytes.
#pragma once

#include <string>

// Reads from fd until the collected text contains needle, the stream ends,
// or timeoutMs passes; returns everything read.
std::string ReadUntil(int fd, const std::string& needle, int timeoutMs = 5000);
// Reads exactly count bytes unless the stream ends or timeoutMs passes.
std::string ReadCount(int fd, size_t count, int timeoutMs = 5000);
// True when fd reports end of stream within timeoutMs (data before it is discarded).
bool WaitEndOfStream(int fd, int timeoutMs = 5000);
void WriteAll(int fd, const std::string& bytes);

#include "support/socket_peer.h"
#include "support/temp_dir.h"
