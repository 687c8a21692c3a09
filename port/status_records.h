// The records of the transfer status socket, shared by krterm (the server,
// port/status_pipe.cpp) and the transfer status window krxfer (the client):
// a one-byte tag, then its payload.  Numbers are 32-bit signed little-endian;
// texts are fixed 81-byte fields holding a NUL-terminated text of at most 80
// characters.  Header only, so that the window needs none of krterm's
// libraries.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline constexpr char kStatusFileName = 'F';  // text: the file's name; empty means no file
inline constexpr char kStatusFileSize = 'S';  // number: its size in bytes
inline constexpr char kStatusBytes = 'B';     // number: bytes transferred so far
inline constexpr char kStatusRate = 'C';      // number: characters per second
inline constexpr char kStatusTime = 'T';      // two numbers: minutes and tenths of a minute left
inline constexpr char kStatusError = 'E';     // text: error or status text of the transfer
inline constexpr char kStatusReset = 'R';     // nothing: the transfer or file ended
inline constexpr int kStatusTextField = 81;

// The payload length after a tag; -1 for a byte that is no tag.
inline constexpr int StatusRecordPayload(char tag) {
  switch (tag) {
    case kStatusFileName:
    case kStatusError: return kStatusTextField;
    case kStatusFileSize:
    case kStatusBytes:
    case kStatusRate: return 4;
    case kStatusTime: return 8;
    case kStatusReset: return 0;
    default: return -1;
  }
}

// Where the socket lives: $KRXFER_SOCKET, else $XDG_RUNTIME_DIR/krxfer.sock,
// else /tmp/krxfer-<uid>.sock.
inline std::string StatusSocketPath() {
  if (const char* p = std::getenv("KRXFER_SOCKET"); p && *p) return p;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return std::string(d) + "/krxfer.sock";
  return "/tmp/krxfer-" + std::to_string(getuid()) + ".sock";
}
