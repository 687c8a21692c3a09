#include <cstddef>

// Unix-domain stream sockets: the client end used as the line for Port 9,
// and the listening end used by the local host and by tests.
#pragma once

#include <string>

// Connects to the socket at path.  Returns a non-blocking, close-on-exec
// descriptor, or -1 when nothing listens there.
int SocketConnect(const char* path);

// Listens at path: creates the parent directory (mode 0700) when missing,
// removes a stale socket file, binds, sets mode 0600.  Returns the descriptor
// (close-on-exec) or -1 with errno set.
int SocketListen(const char* path, int backlog);
// Which file a path names (device and inode), "" when there is none: a
// listener notes its socket file's identity so that it removes only its own.
std::string SocketFileIdentity(const char* path);
// Accepts one connection, made non-blocking; -1 when none or on error.
int SocketAccept(int listenFd);

// Sends without waiting: the number of bytes the socket took (possibly 0),
// or -1 when the peer is gone.  Never raises SIGPIPE.
long SocketSendSome(int fd, const void* data, size_t length);
// True when the peer of a connected socket has closed its end.
bool SocketPeerClosed(int fd);
