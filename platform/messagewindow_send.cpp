// sendMessage to a window of another process, written and read without
// blocking while this process's own windows are pumped, so two processes
// sending to each other both get their answers. A connection is kept after
// its reply and carries the next message to the same window: a progress
// message every few iterations costs a write, a wait and a read.
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/messagewindow.h"
#include "platform/messagewindow_registry.h"
#include "platform/messagewindow_wire.h"
#include "platform/paths.h"
#include "platform/unixsocket.h"

namespace quorix::platform {
namespace {

using detail::Registry;

// Waits until `fd` is ready for `events` (or hung up), handling the messages
// that arrive for this process's windows meanwhile.
void waitPumping(int fd, short events) {
    Registry& registry = Registry::instance();
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {registry.pumpFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw sock::lastError("waiting for a window's reply failed");
        }
        if (fds[1].revents & POLLIN) registry.pump();
        if (fds[0].revents) return;
    }
}

// False when nobody listens there.
bool connectPumping(int fd, const sock::UnixAddress& address) {
    Registry& registry = Registry::instance();
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0) return true;
        switch (errno) {
        case EISCONN: return true;
        case EINTR: continue;
        case ENOENT:
        case ENOTDIR:
        case ECONNREFUSED:
        case EACCES:
        case EPERM: return false;
        case EAGAIN: {
            // The window's queue is full: let its process catch up.
            pollfd pump {registry.pumpFd(), POLLIN, 0};
            if (::poll(&pump, 1, 10) > 0) registry.pump();
            continue;
        }
        default: throw sock::lastError("cannot connect to a message window");
        }
    }
}

// Moves `size` bytes with `step` (one send or receive from the byte offset it
// is given), waiting for `ready` while pumping; false when the other side hung up.
template <class Step>
bool transferPumping(int fd, std::size_t size, short ready, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitPumping(fd, ready);
        } else {
            return false;
        }
    }
    return true;
}

bool writePumping(int fd, const std::uint8_t* data, std::size_t size) {
    return transferPumping(fd, size, POLLOUT,
                           [&](std::size_t done) { return ::send(fd, data + done, size - done, MSG_NOSIGNAL); });
}

bool readPumping(int fd, std::uint8_t* data, std::size_t size) {
    return transferPumping(fd, size, POLLIN, [&](std::size_t done) { return ::recv(fd, data + done, size - done, 0); });
}

// A fresh connection to target's window, or an empty one when nobody of
// this user listens there.
UniqueFd connectTo(WindowHandle target) {
    const auto address = sock::unixAddress(runtimeDir(), wire::socketFileName(target));
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) throw sock::lastError("cannot create a socket to send a message");
    if (!connectPumping(fd.get(), address) || !sock::peerIsSameUser(fd.get())) return {};
    return fd;
}

enum class Sent { whole, refused, broken };

// Writes the request in one call when the socket takes it all. refused: the
// other side had hung up before anything was written, so the window never
// saw this request; broken: it hung up later.
Sent writeRequest(int fd, const std::uint8_t* head, std::size_t headSize, const std::uint8_t* payload,
                  std::size_t payloadSize) {
    iovec parts[2] = {{const_cast<std::uint8_t*>(head), headSize},
                      {const_cast<std::uint8_t*>(payload), payloadSize}};
    msghdr m {};
    m.msg_iov = parts;
    m.msg_iovlen = payloadSize > 0 ? 2 : 1;
    ssize_t n;
    do n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Sent::refused;
    std::size_t done = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (done < headSize) {
        if (!writePumping(fd, head + done, headSize - done)) return Sent::broken;
        done = headSize;
    }
    if (!writePumping(fd, payload + (done - headSize), payloadSize - (done - headSize))) return Sent::broken;
    return Sent::whole;
}

std::optional<LResult> sendToOtherProcess(WindowHandle target, MessageId msg, WParam wParam, LParam lParam) {
    wire::RequestHeader header {target, msg, wParam, lParam, 0, 0, 0};
    const std::uint8_t* payload = nullptr;
    if (msg == WM_COPYDATA) {
        header.flags = wire::kFlagCopyData;
        header.lParam = 0;
        if (const auto* data = reinterpret_cast<const CopyDataStruct*>(lParam)) {
            if (data->cbData > wire::kMaxCopyDataBytes)
                throw std::length_error("copy-data block of " + std::to_string(data->cbData) +
                                        " bytes is larger than a window accepts");
            if (data->cbData > 0 && !data->lpData) throw std::invalid_argument("copy-data block without data");
            header.dwData = data->dwData;
            header.cbData = data->cbData;
            payload = static_cast<const std::uint8_t*>(data->lpData);
        }
    }
    const auto head = wire::encodeRequestHeader(header);

    Registry& registry = Registry::instance();
    UniqueFd fd = registry.takeIdle(target);
    Sent sent = Sent::refused;
    if (fd) sent = writeRequest(fd.get(), head.data(), head.size(), payload, header.cbData);
    if (sent == Sent::refused) {
        // No kept connection, or one the window's process has closed since
        // (the window went away, or its process ended): the request was not
        // delivered, so a new connection may carry it.
        fd = connectTo(target);
        if (!fd) return std::nullopt;
        sent = writeRequest(fd.get(), head.data(), head.size(), payload, header.cbData);
    }
    if (sent != Sent::whole) return std::nullopt;
    std::array<std::uint8_t, wire::kReplySize> reply {};
    // The reply is seldom there at once: wait first rather than fail a read.
    waitPumping(fd.get(), POLLIN);
    if (!readPumping(fd.get(), reply.data(), reply.size())) return std::nullopt;
    const auto result = wire::decodeReply(reply);
    if (result) registry.keepIdle(target, std::move(fd));
    return result;
}

}  // namespace

std::optional<LResult> trySendMessage(WindowHandle target, MessageId msg, WParam wParam, LParam lParam) {
    if (target == 0) return std::nullopt;
    if ((target >> 32) == static_cast<WindowHandle>(Registry::instance().pid())) {
        auto proc = Registry::instance().handler(target);
        if (!proc) return std::nullopt;
        return (*proc)(target, msg, wParam, lParam);
    }
    return sendToOtherProcess(target, msg, wParam, lParam);
}

LResult sendMessage(WindowHandle target, MessageId msg, WParam wParam, LParam lParam) {
    return trySendMessage(target, msg, wParam, lParam).value_or(0);
}

}  // namespace quorix::platform
