#pragma once
// The coordinator's transport of quorix-run --mpi, on rank 0: worker 0 is
// rank 0's own quorix-host (a local transport of one worker), workers 1..
// are the worker ranks whose hosts started, in rank order. A rank that
// reports its worker lost, or sends what cannot be read, gets no more tasks.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cli/mpi/mpilink.h"
#include "controller/parallel/transport.h"

namespace quorix::cli::mpi {

struct RemoteWorker {
    int rank = 0;
    std::string node;
};

class MpiTransport final : public parallel::Transport {
public:
    MpiTransport(MpiLink& link, parallel::Transport& local, std::vector<RemoteWorker> remotes);

    int workerCount() const override { return 1 + static_cast<int>(remotes_.size()); }
    void submit(int worker, const parallel::BlockTask& task) override;
    std::optional<parallel::TransportEvent> wait(std::chrono::milliseconds timeout) override;
    void abandon() override;

    // "rank 2 on node-b", for the worker's messages.
    std::string describe(int worker) const;

private:
    struct Remote {
        RemoteWorker where;
        std::uint64_t task = 0;  // the number of the task under way; 0: idle
        std::uint32_t setupSent = 0;
        bool setupKnown = false;
        bool lost = false;
    };
    // The event a message from a worker rank makes, if any.
    std::optional<parallel::TransportEvent> take(const Message& m);
    std::optional<parallel::TransportEvent> lose(int worker, const std::string& reason);

    MpiLink& link_;
    parallel::Transport& local_;
    std::vector<Remote> remotes_;
    std::uint64_t nextTask_ = 1;
};

}  // namespace quorix::cli::mpi
