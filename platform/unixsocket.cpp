#include "platform/unixsocket.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorix::platform::sock {

namespace {

bool fill(UnixAddress& a, const std::string& path) {
    if (path.size() >= sizeof(a.addr.sun_path)) return false;
    a.addr.sun_family = AF_UNIX;
    std::memcpy(a.addr.sun_path, path.c_str(), path.size() + 1);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

const sockaddr* raw(const UnixAddress& a) { return reinterpret_cast<const sockaddr*>(&a.addr); }

}  // namespace

UnixAddress unixAddress(const std::string& dir, const std::string& fileName) {
    UnixAddress a;
    if (fill(a, dir + "/" + fileName)) return a;
    a.dirFd = UniqueFd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!a.dirFd) throw lastError("cannot open the socket's directory " + dir);
    if (!fill(a, "/proc/self/fd/" + std::to_string(a.dirFd.get()) + "/" + fileName))
        throw std::system_error(ENAMETOOLONG, std::generic_category(), "socket name too long: " + fileName);
    return a;
}

UnixAddress unixAddress(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return unixAddress(".", path);
    return unixAddress(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
}

UniqueFd connectPath(const std::string& path) {
    UnixAddress address;
    try {
        address = unixAddress(path);
    } catch (const std::system_error& e) {
        errno = e.code().value();
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), raw(address), address.length) != 0) return {};
    return fd;
}

UniqueFd listenPath(const std::string& path, int backlog) {
    const UnixAddress address = unixAddress(path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) throw lastError("cannot create a socket for " + path);
    ::unlink(path.c_str());
    if (::bind(fd.get(), raw(address), address.length) != 0 || ::listen(fd.get(), backlog) != 0)
        throw lastError("cannot listen on " + path);
    return fd;
}

bool peerIsSameUser(int fd) {
    ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

int probeListener(const UnixAddress& address) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return errno;
    for (;;) {
        if (::connect(fd.get(), raw(address), address.length) == 0 || errno == EISCONN)
            return peerIsSameUser(fd.get()) ? 0 : EPERM;
        if (errno == EINTR) continue;
        return errno == EAGAIN ? 0 : errno;
    }
}

std::system_error lastError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

}  // namespace quorix::platform::sock
