#pragma once
// Unix-domain stream sockets, used by the message windows, the host's
// automation socket and its clients: addresses for paths of any length,
// connecting, listening, and whether the peer runs under this user.
#include <sys/socket.h>
#include <sys/un.h>

#include <string>
#include <system_error>

#include "platform/uniquefd.h"

namespace quorix::platform::sock {

// The address of `fileName` inside `dir`. When the plain path is too long for
// a socket address (108 bytes), the directory is reached through
// /proc/self/fd/<n> of a descriptor the address holds open, so the address
// must outlive the bind or connect that uses it. Throws std::system_error
// when the directory cannot be opened or the file name alone is too long.
struct UnixAddress {
    sockaddr_un addr {};
    socklen_t length = 0;
    UniqueFd dirFd;
};
UnixAddress unixAddress(const std::string& dir, const std::string& fileName);
// The same for a whole path, split at its last '/'.
UnixAddress unixAddress(const std::string& path);

// A blocking, close-on-exec connection to the socket at `path`; empty, with
// errno saying why, when the path cannot be reached or nobody listens there.
UniqueFd connectPath(const std::string& path);

// A non-blocking, close-on-exec socket bound at `path` (a file already there
// is replaced) and listening. Throws std::system_error.
UniqueFd listenPath(const std::string& path, int backlog);

// True when the process at the other end runs under this process's user.
bool peerIsSameUser(int fd);

// Connects to the socket at `address` and hangs up at once: 0 when a listener
// of this user answered (or its queue is full), else the errno that says why
// not (ECONNREFUSED: a socket file nobody listens on; EPERM: another user).
int probeListener(const UnixAddress& address);

// A std::system_error for the current errno.
std::system_error lastError(const std::string& what);

}  // namespace quorix::platform::sock
