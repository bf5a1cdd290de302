#include "platform/messagewindow_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "platform/paths.h"

namespace quorix::platform::detail {
namespace {

// Handles of a pid reused after a crash should not meet the old ones, so the
// window counter starts at a random point.
std::uint32_t randomStart() {
    std::uint32_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
        timespec ts {};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        v = static_cast<std::uint32_t>(ts.tv_nsec) ^ static_cast<std::uint32_t>(::getpid()) << 16;
    }
    return v;
}

void removeFile(const std::string& dir, const std::string& name) {
    if (!name.empty()) ::unlink((dir + "/" + name).c_str());
}

// Set in the child of a fork; asked on every call instead of getpid, which
// is a system call.
bool forkedChild = false;

constexpr std::size_t kMaxIdleConnections = 8;

}  // namespace

Registry& Registry::instance() {
    // Never destroyed: windows may be destroyed from other static destructors.
    static Registry* registry = [] {
        auto* r = new Registry;
        std::atexit([] { instance().removeFilesAtExit(); });
        ::pthread_atfork(nullptr, nullptr, [] { forkedChild = true; });
        return r;
    }();
    if (forkedChild) [[unlikely]] {
        forkedChild = false;
        registry->forgetInherited();
    }
    return *registry;
}

Registry::Registry() : pid_(::getpid()), counter_(randomStart()) { idle_.reserve(kMaxIdleConnections + 1); }

void Registry::forgetInherited() {
    // Closing our copies leaves the parent's sockets and files alone.
    for (auto& [handle, window] : windows_) window.listener.reset();
    for (auto& [token, conn] : connections_) conn->fd.reset();
    windows_.clear();
    listeners_.clear();
    connections_.clear();
    // The parent's connections: a message of ours on them would mix with its.
    idle_.clear();
    epoll_.reset();
    pid_ = ::getpid();
    counter_ = randomStart();
}

UniqueFd Registry::takeIdle(WindowHandle target) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (it->target == target) {
            UniqueFd fd = std::move(it->fd);
            idle_.erase(it);
            return fd;
        }
    return {};
}

void Registry::keepIdle(WindowHandle target, UniqueFd fd) {
    for (const auto& c : idle_)
        if (c.target == target) return;  // one per window is enough; fd closes
    if (idle_.size() >= kMaxIdleConnections) idle_.erase(idle_.begin());
    idle_.push_back({target, std::move(fd)});
}

void Registry::removeFilesAtExit() {
    for (auto& [handle, window] : windows_) {
        removeFile(window.dir, window.nameEntry);
        removeFile(window.dir, window.socketFile);
    }
}

int Registry::pumpFd() {
    if (!epoll_) {
        epoll_ = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
        if (!epoll_) throw sock::lastError("cannot create the message pump");
    }
    return epoll_.get();
}

void Registry::watch(int fd, std::uint64_t token, bool edgeTriggered) {
    epoll_event ev {};
    ev.events = EPOLLIN | (edgeTriggered ? EPOLLET : 0u);
    ev.data.u64 = token;
    if (::epoll_ctl(pumpFd(), EPOLL_CTL_ADD, fd, &ev) != 0) throw sock::lastError("cannot watch a window socket");
}

void Registry::unwatch(int fd) {
    if (epoll_) ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

// Socket files whose listener is gone (a process that crashed) and name
// entries without their socket. Our own windows are known to be alive.
void Registry::sweepStaleFiles(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> sockets, names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (wire::parseSocketFileName(name)) sockets.push_back(name);
        else if (name.rfind("n-", 0) == 0) names.push_back(name);
    }
    ::closedir(d);
    for (const auto& name : sockets)
        if (!windows_.count(*wire::parseSocketFileName(name)) &&
            sock::probeListener(sock::unixAddress(dir, name)) == ECONNREFUSED) removeFile(dir, name);
    for (const auto& name : names) {
        auto dash = name.rfind('-');
        auto handle = wire::parseNameEntry(name, std::string_view(name).substr(0, dash + 1));
        struct stat st {};
        if (handle && ::lstat((dir + "/" + wire::socketFileName(*handle)).c_str(), &st) != 0 && errno == ENOENT)
            removeFile(dir, name);
    }
}

WindowHandle Registry::create(WindowProc proc, std::string_view name) {
    if (!proc) throw std::invalid_argument("a message window needs a handler");
    const std::string prefix = wire::nameEntryPrefix(name);
    if (!name.empty() && prefix.empty())
        throw std::invalid_argument("window name too long: " + std::string(name));
    const std::string dir = runtimeDir();
    sweepStaleFiles(dir);
    pumpFd();

    WindowHandle handle = 0;
    do handle = static_cast<WindowHandle>(pid_) << 32 | counter_++;
    while (windows_.count(handle));

    Window w;
    w.proc = std::make_shared<WindowProc>(std::move(proc));
    w.dir = dir;
    w.socketFile = wire::socketFileName(handle);
    w.listener = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!w.listener) throw sock::lastError("cannot create a window socket");

    // Bound and listening under a temporary name first, so that the socket
    // file never exists without a listener (which would look stale).
    const std::string temp = "t-" + w.socketFile.substr(2);
    const std::string tempPath = dir + "/" + temp;
    const std::string finalPath = dir + "/" + w.socketFile;
    ::unlink(tempPath.c_str());
    ::unlink(finalPath.c_str());  // left by a dead process with the same pid
    auto address = sock::unixAddress(dir, temp);
    if (::bind(w.listener.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) != 0)
        throw sock::lastError("cannot bind window socket " + tempPath);
    if (::chmod(tempPath.c_str(), 0600) != 0 || ::listen(w.listener.get(), SOMAXCONN) != 0 ||
        ::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        auto error = sock::lastError("cannot publish window socket " + finalPath);
        ::unlink(tempPath.c_str());
        throw error;
    }
    try {
        if (!prefix.empty()) {
            w.nameEntry = prefix + w.socketFile.substr(2);
            UniqueFd entry(::open((dir + "/" + w.nameEntry).c_str(),
                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (!entry) throw sock::lastError("cannot record window name " + std::string(name));
        }
        w.token = nextToken_++;
        watch(w.listener.get(), w.token);
    } catch (...) {
        removeFile(dir, w.nameEntry);
        removeFile(dir, w.socketFile);
        throw;
    }
    listeners_[w.token] = handle;
    windows_.emplace(handle, std::move(w));
    return handle;
}

void Registry::destroy(WindowHandle handle) {
    auto it = windows_.find(handle);
    if (it == windows_.end()) return;
    Window& w = it->second;
    removeFile(w.dir, w.nameEntry);
    removeFile(w.dir, w.socketFile);
    unwatch(w.listener.get());
    listeners_.erase(w.token);
    windows_.erase(it);

    std::vector<std::shared_ptr<Connection>> orphans;
    for (auto& [token, conn] : connections_)
        if (conn->window == handle) orphans.push_back(conn);
    for (auto& conn : orphans) {
        if (conn->busy) conn->closeAfterReply = true;
        else closeConnection(*conn);
    }
}

std::shared_ptr<WindowProc> Registry::handler(WindowHandle window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.proc;
}

void Registry::closeConnection(Connection& conn) {
    if (!conn.fd) return;
    unwatch(conn.fd.get());
    conn.fd.reset();
    connections_.erase(conn.token);
}

void Registry::pump() {
    if (!epoll_) return;
    epoll_event events[32];
    for (;;) {
        int n = ::epoll_wait(epoll_.get(), events, 32, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw sock::lastError("message pump failed");
        }
        if (n == 0) return;
        for (int i = 0; i < n; ++i) {
            // Earlier handlers may have closed what later events name.
            const std::uint64_t token = events[i].data.u64;
            if (auto l = listeners_.find(token); l != listeners_.end()) {
                WindowHandle window = l->second;
                acceptAll(window, windows_.at(window).listener.get());
            } else if (auto c = connections_.find(token); c != connections_.end()) {
                readConnection(std::shared_ptr<Connection>(c->second));
            }
        }
    }
}

void Registry::acceptAll(WindowHandle window, int listener) {
    for (;;) {
        UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            throw sock::lastError("cannot accept a message");
        }
        if (!sock::peerIsSameUser(fd.get())) continue;  // closing turns the stranger away
        auto conn = std::make_shared<Connection>();
        conn->token = nextToken_++;
        conn->window = window;
        // Edge-triggered, and left in the epoll set for good: its reader
        // reads until the socket is empty, and reads on after a handler
        // during which an event came (see readConnection).
        watch(fd.get(), conn->token, true);
        conn->fd = std::move(fd);
        connections_[conn->token] = conn;
    }
}

void Registry::readConnection(const std::shared_ptr<Connection>& conn) {
    // One buffer serves nested pumps too: its bytes are copied out before any
    // handler runs.
    chunk_.resize(64 * 1024);
    if (conn->busy) {
        // A nested pump while its request is handled: the reader that runs
        // the handler reads on once the reply is sent.
        conn->missedEvent = true;
        return;
    }
    while (conn->fd && !conn->busy) {
        conn->missedEvent = false;
        ssize_t got = ::recv(conn->fd.get(), chunk_.data(), chunk_.size(), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) closeConnection(*conn);
            return;
        }
        if (got == 0) {  // the sender hung up; a half-sent request is dropped
            closeConnection(*conn);
            return;
        }
        conn->buffer.insert(conn->buffer.end(), chunk_.begin(), chunk_.begin() + got);
        if (!dispatchFrames(conn)) return;
        // A read short of the chunk that ended on whole requests emptied the
        // socket of data: what comes later raises a new event. A synchronous
        // sender sends nothing more before its reply, so this saves a read
        // that would find nothing. A request cut short is read on, to see
        // whether its sender hung up.
        if (static_cast<std::size_t>(got) < chunk_.size() && conn->buffer.empty() && !conn->missedEvent) return;
    }
}

bool Registry::dispatchFrames(const std::shared_ptr<Connection>& conn) {
    while (conn->fd && !conn->busy && conn->buffer.size() >= wire::kRequestHeaderSize) {
        auto header = wire::decodeRequestHeader(
            std::span<const std::uint8_t, wire::kRequestHeaderSize>(conn->buffer.data(), wire::kRequestHeaderSize));
        if (!header || header->target != conn->window) {
            closeConnection(*conn);
            return false;
        }
        const std::size_t total = wire::kRequestHeaderSize + header->cbData;
        if (conn->buffer.size() < total) return true;
        std::vector<std::uint8_t> data(conn->buffer.begin() + wire::kRequestHeaderSize,
                                       conn->buffer.begin() + static_cast<std::ptrdiff_t>(total));
        conn->buffer.erase(conn->buffer.begin(), conn->buffer.begin() + static_cast<std::ptrdiff_t>(total));
        if (!dispatch(conn, *header, data)) return false;
    }
    return static_cast<bool>(conn->fd);
}

bool Registry::dispatch(const std::shared_ptr<Connection>& conn, const wire::RequestHeader& header,
                        std::vector<std::uint8_t>& data) {
    LResult result = 0;
    if (auto proc = handler(conn->window)) {
        // Nested pumps leave a busy connection alone: its next request and
        // its hang-up wait for the reply (readConnection reads on after it).
        conn->busy = true;
        CopyDataStruct copy {header.dwData, header.cbData, header.cbData ? data.data() : nullptr};
        const LParam lParam = (header.flags & wire::kFlagCopyData) ? reinterpret_cast<LParam>(&copy) : header.lParam;
        try {
            result = (*proc)(conn->window, header.msg, header.wParam, lParam);
        } catch (...) {
            conn->busy = false;
            closeConnection(*conn);
            throw;
        }
        conn->busy = false;
        if (!conn->fd) return false;
    }
    const auto reply = wire::encodeReply(result);
    ssize_t sent;
    do sent = ::send(conn->fd.get(), reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    // A sender that does not read its replies loses the connection.
    if (sent != static_cast<ssize_t>(reply.size()) || conn->closeAfterReply) {
        closeConnection(*conn);
        return false;
    }
    return true;
}

}  // namespace quorix::platform::detail
