#include "cli/localworkers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/unixsocket.h"

namespace quorix::cli {
namespace {

using nlohmann::json;

bool sendLine(int fd, const std::string& line) {
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string workerFolder(const std::string& folder, int k) {
    return (std::filesystem::path(folder) / ("w" + std::to_string(k + 1))).string();
}

}  // namespace

LocalWorkers::LocalWorkers(const HostLaunch& launch, int count, const std::string& folder,
                           const std::string& primaryFolder, std::ostream& log) {
    workers_.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        Worker& w = workers_[static_cast<std::size_t>(k)];
        w.folder = workerFolder(folder, k);
        std::filesystem::create_directories(w.folder);
        w.documents = k == 0 ? primaryFolder : w.folder;
        HostLaunch own = launch;
        own.environment.push_back("QUORIX_DOCUMENTS=" + w.documents);
        w.host = std::make_unique<HostProcess>(own, log);
    }
}

LocalWorkers::~LocalWorkers() { stopAll(std::chrono::milliseconds(0)); }

bool LocalWorkers::waitUntilServing(std::chrono::milliseconds timeout, const std::function<bool()>& interrupted) {
    for (std::size_t k = 0; k < workers_.size(); ++k) {
        Worker& w = workers_[k];
        const auto path = w.host->waitForSocket(timeout, interrupted);
        if (!path) return false;
        w.socket = *path;
        w.fd = platform::sock::connectPath(w.socket);
        if (!w.fd)
            throw EHostStart("Cannot connect to worker " + std::to_string(k + 1) + "'s quorix-host on " + w.socket);
        w.workspace = std::make_unique<parallel::BlockWorkspace>(w.folder + "/data", controlMapPath(static_cast<int>(k)));
    }
    return true;
}

std::string LocalWorkers::socketPath(int worker) const { return workers_.at(static_cast<std::size_t>(worker)).socket; }

std::string LocalWorkers::controlMapPath(int worker) const {
    return workers_.at(static_cast<std::size_t>(worker)).documents + "/" + shared::kControlMapName;
}

std::vector<pid_t> LocalWorkers::pids() const {
    std::vector<pid_t> p;
    for (const auto& w : workers_)
        if (w.host && w.host->running()) p.push_back(w.host->pid());
    return p;
}

std::string LocalWorkers::hostEnded(int worker) {
    Worker& w = workers_.at(static_cast<std::size_t>(worker));
    return w.host ? w.host->endedUnexpectedly() : std::string();
}

void LocalWorkers::stopAll(std::chrono::milliseconds grace) {
    // Every host is asked to close at once; then each is waited for.
    for (auto& w : workers_) {
        if (w.fd && !w.lost && !w.task && sendLine(w.fd.get(), R"({"op":"close","id":0})" "\n")) {
            pollfd p {w.fd.get(), POLLIN, 0};
            char buf[512];
            // The answer comes before the host ends; closing before it would drop the request.
            for (;;) {
                if (poll(&p, 1, 2000) <= 0) break;
                const ssize_t got = recv(w.fd.get(), buf, sizeof buf, 0);
                if (got <= 0 || std::memchr(buf, '\n', static_cast<std::size_t>(got)) != nullptr) break;
            }
        }
        w.fd.reset();
    }
    for (auto& w : workers_)
        if (w.host && w.host->running()) w.host->stop(grace);
}

void LocalWorkers::lose(int worker, const std::string& reason) {
    Worker& w = workers_.at(static_cast<std::size_t>(worker));
    if (w.lost) return;
    w.lost = true;
    w.task.reset();
    w.fd.reset();
    std::string why = reason;
    if (w.host) {
        // The connection closes as the process ends: give it a moment to be reaped.
        for (int i = 0; i < 50 && why.empty(); ++i) {
            why = w.host->endedUnexpectedly();
            if (why.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (w.host->running()) w.host->stop(std::chrono::milliseconds(0));
    }
    if (why.empty()) why = "its connection closed";
    if (!abandoning_) events_.push_back({parallel::TransportEvent::Kind::workerLost, worker, std::nullopt, why});
}

void LocalWorkers::submit(int worker, const parallel::BlockTask& task) {
    Worker& w = workers_.at(static_cast<std::size_t>(worker));
    if (w.lost || w.task) throw std::logic_error("A block was given to a worker that is busy or lost");
    std::array<controller::AutomationArg, 3> args;
    try {
        // No progress messages: a round trip every 10 iterations would cost
        // more than a block's wait on cancel (abandon) saves.
        args = w.workspace->prepare(task);
    } catch (const std::exception& e) {
        lose(worker, std::string("its folder could not be prepared: ") + e.what());
        return;
    }
    w.requestId = nextId_++;
    json request = {{"op", "run"},
                    {"name", parallel::kBlockEntryPoint},
                    {"id", w.requestId},
                    {"args", json::array()},
                    {"randomSeed", task.seed}};
    for (const auto& a : args) request["args"].push_back(std::get<std::int32_t>(a));
    w.task = task;
    if (!sendLine(w.fd.get(), request.dump() + "\n")) lose(worker, "");
}

std::optional<parallel::TransportEvent> LocalWorkers::readFrom(int worker) {
    Worker& w = workers_.at(static_cast<std::size_t>(worker));
    char buf[4096];
    const ssize_t got = recv(w.fd.get(), buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) return std::nullopt;
    if (got <= 0) {
        lose(worker, "");
        return std::nullopt;
    }
    w.in.append(buf, static_cast<std::size_t>(got));
    for (std::size_t nl; (nl = w.in.find('\n')) != std::string::npos;) {
        const std::string line = w.in.substr(0, nl);
        w.in.erase(0, nl + 1);
        json answer;
        try {
            answer = json::parse(line);
        } catch (const json::exception&) {
            lose(worker, "quorix-host sent an answer that is not JSON");
            return std::nullopt;
        }
        if (!answer.is_object() || !answer.contains("id") || answer["id"] != w.requestId || !w.task) continue;
        const parallel::BlockTask task = *w.task;
        w.task.reset();
        if (!answer.value("ok", false)) {
            lose(worker, "quorix-host reports: " + answer.value("message", std::string("the block failed")));
            return std::nullopt;
        }
        if (abandoning_) return std::nullopt;
        try {
            return parallel::TransportEvent {parallel::TransportEvent::Kind::result, worker, w.workspace->collect(task), {}};
        } catch (const std::exception& e) {
            lose(worker, std::string("its block's files could not be read: ") + e.what());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int LocalWorkers::pollBusy(int timeoutMs, std::vector<int>& ready) {
    std::vector<pollfd> fds;
    std::vector<int> owners;
    for (std::size_t k = 0; k < workers_.size(); ++k)
        if (!workers_[k].lost && workers_[k].task) {
            fds.push_back({workers_[k].fd.get(), POLLIN, 0});
            owners.push_back(static_cast<int>(k));
        }
    const int n = poll(fds.data(), fds.size(), timeoutMs);
    for (std::size_t i = 0; n > 0 && i < fds.size(); ++i)
        if (fds[i].revents != 0) ready.push_back(owners[i]);
    return n;
}

std::optional<parallel::TransportEvent> LocalWorkers::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!events_.empty()) {
            auto e = std::move(events_.front());
            events_.pop_front();
            return e;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        std::vector<int> ready;
        const int n = pollBusy(static_cast<int>(left.count()), ready);
        if (n < 0 && errno != EINTR) throw std::runtime_error(std::string("Waiting for the workers failed: ") + std::strerror(errno));
        for (const int k : ready)
            if (auto e = readFrom(k)) events_.push_back(std::move(*e));
    }
}

void LocalWorkers::abandon() {
    // Each worker ends the block it runs; what it returns is dropped.
    abandoning_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto busy = [&] {
        for (const auto& w : workers_)
            if (!w.lost && w.task) return true;
        return false;
    };
    while (busy() && std::chrono::steady_clock::now() < deadline) {
        std::vector<int> ready;
        pollBusy(100, ready);
        for (const int k : ready) readFrom(k);
    }
    // A block that does not stop in time takes its host with it.
    for (std::size_t k = 0; k < workers_.size(); ++k)
        if (!workers_[k].lost && workers_[k].task) lose(static_cast<int>(k), "it did not stop its block");
    events_.clear();
    abandoning_ = false;
}

}  // namespace quorix::cli
