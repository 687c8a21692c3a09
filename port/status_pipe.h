// The transfer status socket: krterm listens on a private Unix-domain socket
// and writes tagged progress records to the one client (the transfer status
// window) while it is connected.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct StatusPipeState {
  int listenFd = -1;
  int clientFd = -1;
  std::atomic<bool> connected{false};
  std::string pending;  // the unsent rest of records the socket could not take yet
  std::string path;      // the socket file this program made ("" when none)
  std::string identity;  // that file's identity, to remove it only while it is ours
  bool inUse = false;    // another live program serves the path
};

extern StatusPipeState gStatusPipe;

// $KRXFER_SOCKET, else $XDG_RUNTIME_DIR/krxfer.sock, else /tmp/krxfer-<uid>.sock.
std::string StatusPipePath();
// Creates the socket (mode 0600) unless it is open, and serves it on the
// calling thread, which owns it from then on, until StatusPipeStop; the
// server itself then closes the socket and removes its file, and returns.
// Asked to stop before it began, it returns at once.
void StatusPipeServeUntilStopped();
// StatusPipeServeUntilStopped, and then waits for the process to end (the
// main thread's part): never returns.
[[noreturn]] void StatusPipeServe();
// Asks the serving thread to stop and returns once it has closed the socket.
// When nothing serves (yet), the socket is closed here, and a server that
// starts later returns at once.  Called by the program's exit.
void StatusPipeStop();
// Creates the socket; false when it cannot, with inUse set when another live
// program already serves that path (this one then runs without it).
bool StatusPipeOpen(const std::string& path);
// One pass of the server: a client accepted, or the records waiting sent and
// a client that left dropped; waits up to waitMs for something to do (tests).
void StatusPipeServeOnce(int waitMs);
// Closes the socket and removes its file, unless the path now names another
// program's socket.
void StatusPipeClose();

// Writes one record (tag, then payload) while a client is connected.
// Records go out whole: what the socket cannot take at once waits and is
// sent before the next record, and records are dropped whole while too much
// is waiting.
void StatusPipeWrite(char tag, const void* payload, int length);
// Records of the transfer status protocol.
void StatusPipeText(char tag, const std::string& text);  // "F", "E": 81-byte field
void StatusPipeNumber(char tag, int32_t value);           // "S", "B", "C"
void StatusPipeTime(int32_t minutes, int32_t tenths);      // "T"
void StatusPipeReset();                                    // "R"
