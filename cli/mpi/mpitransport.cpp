#include "cli/mpi/mpitransport.h"

#include <algorithm>
#include <stdexcept>

#include "cli/mpi/protocol.h"

namespace quorix::cli::mpi {

MpiTransport::MpiTransport(MpiLink& link, parallel::Transport& local, std::vector<RemoteWorker> remotes)
    : link_(link), local_(local) {
    if (local_.workerCount() != 1) throw std::logic_error("rank 0 runs one local worker");
    for (auto& r : remotes) remotes_.push_back(Remote {std::move(r)});
}

std::string MpiTransport::describe(int worker) const {
    if (worker == 0) return "rank 0 on " + link_.node();
    const auto& r = remotes_.at(static_cast<std::size_t>(worker - 1));
    return "rank " + std::to_string(r.where.rank) + " on " + r.where.node;
}

void MpiTransport::submit(int worker, const parallel::BlockTask& task) {
    if (worker == 0) {
        local_.submit(0, task);
        return;
    }
    Remote& r = remotes_.at(static_cast<std::size_t>(worker - 1));
    if (r.lost || r.task != 0) throw std::logic_error("A block was given to a worker that is busy or lost");
    if (!task.setup) throw std::logic_error("A block was given without its setup");
    if (!r.setupKnown || r.setupSent != task.setup->generation) {
        link_.post(r.where.rank, kSetup, parallel::encodeRunSetup(*task.setup));
        r.setupSent = task.setup->generation;
        r.setupKnown = true;
    }
    r.task = nextTask_++;
    link_.post(r.where.rank, kTask, numbered(r.task, parallel::encodeBlockTask(task)));
}

std::optional<parallel::TransportEvent> MpiTransport::lose(int worker, const std::string& reason) {
    Remote& r = remotes_.at(static_cast<std::size_t>(worker - 1));
    if (r.lost) return std::nullopt;
    r.lost = true;
    r.task = 0;
    return parallel::TransportEvent {parallel::TransportEvent::Kind::workerLost, worker, std::nullopt,
                                     describe(worker) + ": " + reason};
}

std::optional<parallel::TransportEvent> MpiTransport::take(const Message& m) {
    const auto it = std::find_if(remotes_.begin(), remotes_.end(),
                                 [&](const Remote& r) { return r.where.rank == m.source; });
    if (it == remotes_.end()) return std::nullopt;  // a rank whose host never started
    const int worker = static_cast<int>(it - remotes_.begin()) + 1;
    Remote& r = *it;
    if (r.lost) return std::nullopt;
    try {
        switch (m.tag) {
            case kResult: {
                if (numberOf(m.bytes) != r.task || r.task == 0) return std::nullopt;  // a block given up
                r.task = 0;
                return parallel::TransportEvent {parallel::TransportEvent::Kind::result, worker,
                                                 parallel::decodeBlockResult(bodyOf(m.bytes)), {}};
            }
            case kLost:
                return lose(worker, bytesText(bodyOf(m.bytes)));
            default:
                return lose(worker, "it sent a message of unknown kind " + std::to_string(m.tag));
        }
    } catch (const std::exception& e) {
        return lose(worker, std::string("its answer could not be read: ") + e.what());
    }
}

std::optional<parallel::TransportEvent> MpiTransport::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The local host's connection is watched in short slices between looks
    // at the MPI messages.
    constexpr std::chrono::milliseconds kSlice(2);
    for (;;) {
        while (auto m = link_.poll())
            if (auto e = take(*m)) return e;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (auto e = local_.wait(std::clamp(left, std::chrono::milliseconds(0), kSlice))) {
            if (e->kind == parallel::TransportEvent::Kind::workerLost) e->reason = describe(0) + ": " + e->reason;
            return e;
        }
        if (left.count() <= 0) return std::nullopt;
    }
}

void MpiTransport::abandon() {
    for (auto& r : remotes_)
        if (!r.lost && r.task != 0) {
            link_.post(r.where.rank, kAbandon, {});
            r.task = 0;  // its answer, if one comes, names a task no longer under way
        }
    local_.abandon();
}

}  // namespace quorix::cli::mpi
