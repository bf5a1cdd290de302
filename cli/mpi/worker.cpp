#include "cli/mpi/worker.h"

#include <memory>
#include <optional>
#include <thread>

#include "cli/mpi/protocol.h"

namespace quorix::cli::mpi {

namespace {

class Worker {
public:
    Worker(MpiLink& link, LocalWorkers& local) : link_(link), local_(local) {}

    // False once rank 0 said stop.
    bool handle(const Message& m) {
        switch (m.tag) {
            case kSetup:
                try {
                    setup_ = std::make_shared<const parallel::RunSetup>(parallel::decodeRunSetup(m.bytes));
                } catch (const std::exception& e) {
                    setup_.reset();
                    lose(0, std::string("the run's settings could not be read: ") + e.what());
                }
                return true;
            case kTask: start(m.bytes); return true;
            case kAbandon:
                if (task_ != 0) {
                    task_ = 0;
                    local_.abandon();
                    if (local_.pids().empty()) lose(0, "its quorix-host did not stop its block");
                }
                return true;
            case kStop: return false;
            default: return true;
        }
    }

    // Looks at the host for a short while; sends what its block left.
    void watch(std::chrono::milliseconds slice) {
        const auto event = local_.wait(slice);
        if (!event || lost_) return;
        const std::uint64_t task = task_;
        task_ = 0;
        if (event->kind == parallel::TransportEvent::Kind::workerLost) {
            lose(task, event->reason);
            return;
        }
        link_.post(0, kResult, numbered(task, parallel::encodeBlockResult(*event->result)));
    }

    void lose(std::uint64_t task, const std::string& reason) {
        if (lost_) return;
        lost_ = true;
        link_.post(0, kLost, numbered(task, textBytes(reason)));
    }

    bool lost() const { return lost_; }
    bool busy() const { return task_ != 0; }
    // Stopped by a signal (mpirun passes Ctrl-C on as SIGTERM): the host
    // goes at once, without waiting for its block; rank 0 runs the block
    // elsewhere or is stopping too.
    void stopByInterrupt() {
        task_ = 0;
        local_.stopAll(std::chrono::milliseconds(0));
        lose(0, "its rank was stopped by a signal");
    }

private:
    void start(const Bytes& message) {
        if (lost_) return;  // rank 0 knows already
        std::uint64_t number = 0;
        try {
            number = numberOf(message);
            const Bytes body = bodyOf(message);
            if (!setup_ || parallel::taskGeneration(body) != setup_->generation)
                throw std::runtime_error("its run settings did not come first");
            const parallel::BlockTask task = parallel::decodeBlockTask(body, setup_);
            task_ = number;
            local_.submit(0, task);
        } catch (const std::exception& e) {
            task_ = 0;
            lose(number, std::string("a block could not be read: ") + e.what());
        }
    }

    MpiLink& link_;
    LocalWorkers& local_;
    std::shared_ptr<const parallel::RunSetup> setup_;
    std::uint64_t task_ = 0;
    bool lost_ = false;
};

}  // namespace

void serveBlocks(MpiLink& link, LocalWorkers& local, const std::function<bool()>& interrupted) {
    Worker worker(link, local);
    constexpr std::chrono::milliseconds kSlice(2);
    for (;;) {
        while (auto m = link.poll(0))
            if (!worker.handle(*m)) return;
        if (!worker.lost() && interrupted()) worker.stopByInterrupt();
        if (worker.busy()) worker.watch(kSlice);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace quorix::cli::mpi
