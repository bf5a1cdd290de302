#pragma once
// A stream connection to a host's automation socket.
#include <string>

namespace quorix::controller {

// A connected, close-on-exec socket to `path`, or -1 (errno set) when the
// path is too long or nobody listens there.
int connectUnixSocket(const std::string& path);

}  // namespace quorix::controller
