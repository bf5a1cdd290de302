#include "sheethost/automation/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/unixsocket.h"
#include "sheethost/automation/requestline.h"

namespace quorix::sheethost::automation {

namespace {

void drain(int fd) {
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

void poke(int fd) {
    const char b = 1;
    // A full pipe already wakes the reader.
    [[maybe_unused]] const auto n = write(fd, &b, 1);
}

}  // namespace

std::string hostSocketPath(long pid) { return platform::runtimeDir() + "/host-" + std::to_string(pid) + ".sock"; }

AutomationServer::Pipe AutomationServer::makePipe() {
    int p[2];
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) throw platform::sock::lastError("pipe");
    return {platform::UniqueFd(p[0]), platform::UniqueFd(p[1])};
}

AutomationServer::AutomationServer(std::string path)
    : path_(std::move(path)),
      requestPipe_(makePipe()),
      wakePipe_(makePipe()),
      listenFd_(platform::sock::listenPath(path_, 16)) {
    thread_ = std::thread([this] { loop(); });
}

AutomationServer::~AutomationServer() { stop(); }

void AutomationServer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    wakeLoop();
    if (thread_.joinable()) thread_.join();
    clients_.clear();
    if (listenFd_) {
        listenFd_.reset();
        unlink(path_.c_str());
    }
}

void AutomationServer::wakeLoop() { poke(wakePipe_.writeEnd.get()); }

void AutomationServer::queue(Client& c, const nlohmann::json& message) {
    c.out += message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    c.out += '\n';
}

std::optional<Request> AutomationServer::takeRequest() {
    drain(requestPipe_.readEnd.get());
    std::lock_guard lock(mutex_);
    if (requests_.empty()) return std::nullopt;
    Request r = std::move(requests_.front());
    requests_.pop_front();
    return r;
}

void AutomationServer::respond(std::uint64_t client, const nlohmann::json& answer) {
    {
        std::lock_guard lock(mutex_);
        inFlight_ = false;
        if (auto it = clients_.find(client); it != clients_.end()) queue(it->second, answer);
    }
    wakeLoop();
}

void AutomationServer::setAttached(std::uint64_t client, bool attached) {
    std::lock_guard lock(mutex_);
    if (auto it = clients_.find(client); it != clients_.end()) it->second.attached = attached;
}

void AutomationServer::broadcast(const nlohmann::json& event) {
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, c] : clients_)
            if (c.attached) queue(c, event);
    }
    wakeLoop();
}

void AutomationServer::accept() {
    for (;;) {
        platform::UniqueFd fd(accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) return;
        if (!platform::sock::peerIsSameUser(fd.get())) continue;  // closing turns the stranger away
        clients_[nextId_++].fd = std::move(fd);
    }
}

void AutomationServer::line(std::uint64_t id, Client& c, const std::string& text) {
    RequestLine request = readRequestLine(text);
    if (!request.ok()) {
        queue(c, request.refusal);
        return;
    }
    nlohmann::json body = std::move(request.body);
    nlohmann::json reqId = body.contains("id") ? body["id"] : nlohmann::json();
    if (inFlight_ || stopping_) {
        queue(c, refusal(reqId, "busy", stopping_ ? "the host is closing" : "the host is busy with another request"));
        return;
    }
    inFlight_ = true;
    requests_.push_back({id, std::move(body)});
    poke(requestPipe_.writeEnd.get());
}

void AutomationServer::readFrom(std::uint64_t id, Client& c) {
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(c.fd.get(), buf, sizeof buf, 0);
        if (n > 0) {
            c.in.append(buf, std::size_t(n));
            // The lines read so far are handled first: no client buffers
            // more than one over-long line in the host.
            if (c.in.size() > maxLineBytes + 2) break;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) c.fd.reset();
        break;
    }
    std::size_t start = 0;
    for (std::size_t nl; c.fd && (nl = c.in.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::size_t end = nl;
        if (end > start && c.in[end - 1] == '\r') --end;
        if (end - start > maxLineBytes) {
            refuseLongLine(c);
            break;
        }
        std::string text = c.in.substr(start, end - start);
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        line(id, c, text);
    }
    if (!c.fd) return;
    c.in.erase(0, start);
    if (c.in.size() > maxLineBytes + 1) refuseLongLine(c);
}

void AutomationServer::refuseLongLine(Client& c) {
    queue(c, refusal(nullptr, "malformed", "the request line is over 1 MiB"));
    writeTo(c);
    c.fd.reset();
    c.in.clear();
}

bool AutomationServer::writeTo(Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = send(c.fd.get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, std::size_t(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

void AutomationServer::loop() {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    std::optional<std::chrono::steady_clock::time_point> flushUntil;
    for (;;) {
        fds.clear();
        ids.clear();
        bool pending = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && !flushUntil) flushUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            fds.push_back({wakePipe_.readEnd.get(), POLLIN, 0});
            if (!stopping_) fds.push_back({listenFd_.get(), POLLIN, 0});
            for (auto& [id, c] : clients_) {
                short events = stopping_ ? 0 : POLLIN;
                if (!c.out.empty()) events |= POLLOUT, pending = true;
                if (events == 0) continue;
                fds.push_back({c.fd.get(), events, 0});
                ids.push_back(id);
            }
            if (stopping_ && (!pending || std::chrono::steady_clock::now() > *flushUntil)) return;
        }
        if (poll(fds.data(), fds.size(), stopping_ ? 100 : -1) < 0 && errno != EINTR) return;
        std::lock_guard lock(mutex_);
        if (fds[0].revents) drain(wakePipe_.readEnd.get());
        std::size_t first = 1;
        if (fds.size() > 1 && fds[1].fd == listenFd_.get()) {
            if (fds[1].revents & POLLIN) accept();
            first = 2;
        }
        for (std::size_t i = first; i < fds.size(); ++i) {
            auto it = clients_.find(ids[i - first]);
            if (it == clients_.end()) continue;
            Client& c = it->second;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(it->first, c);
            if (c.fd && !c.out.empty() && !writeTo(c)) c.fd.reset();
            if (!c.fd) clients_.erase(it);
        }
    }
}

}  // namespace quorix::sheethost::automation
