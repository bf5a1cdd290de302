#pragma once
// The local transport of a parallel run (--jobs N): N quorix-host processes
// on this machine, each with its own folder holding its data directory and
// control record (its QUORIX_DOCUMENTS). Blocks run through a connection of
// their own to each host, all watched from one thread. Workers send no
// progress messages: an abandoned block runs to its end (at most 10 seconds
// are waited for, then its host is ended) and its result is dropped.
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/hostprocess.h"
#include "controller/parallel/blockworkspace.h"
#include "controller/parallel/transport.h"
#include "platform/uniquefd.h"

namespace quorix::cli {

class LocalWorkers final : public parallel::Transport {
public:
    // Starts `count` hosts of `launch`; worker k (from 0) keeps its files in
    // `folder`/wK+1/, and its control record there too, but for worker 0,
    // whose host also serves the controller between simulations: its record
    // is the controller's, in `primaryFolder`. Throws EHostStart when a host
    // cannot be started.
    LocalWorkers(const HostLaunch& launch, int count, const std::string& folder, const std::string& primaryFolder,
                 std::ostream& log);
    ~LocalWorkers() override;
    LocalWorkers(const LocalWorkers&) = delete;
    LocalWorkers& operator=(const LocalWorkers&) = delete;

    // Waits until every host serves; false when `interrupted` turned true.
    // Throws EHostStart when a host ended or did not serve in time.
    bool waitUntilServing(std::chrono::milliseconds timeout, const std::function<bool()>& interrupted);

    std::string socketPath(int worker) const;
    std::string controlMapPath(int worker) const;
    std::vector<pid_t> pids() const;
    // "quorix-host was ended by signal 9" for a host that has ended; empty while it runs.
    std::string hostEnded(int worker);
    // Ends every host (after `grace`, SIGTERM, then SIGKILL).
    void stopAll(std::chrono::milliseconds grace);

    int workerCount() const override { return static_cast<int>(workers_.size()); }
    void submit(int worker, const parallel::BlockTask& task) override;
    std::optional<parallel::TransportEvent> wait(std::chrono::milliseconds timeout) override;
    void abandon() override;

private:
    struct Worker {
        std::unique_ptr<HostProcess> host;
        std::string folder;
        std::string documents;  // the folder of its control record
        std::string socket;
        std::unique_ptr<parallel::BlockWorkspace> workspace;
        platform::UniqueFd fd;
        std::string in;
        std::optional<parallel::BlockTask> task;
        std::uint64_t requestId = 0;
        bool lost = false;
    };

    void lose(int worker, const std::string& reason);
    // Reads what the worker's connection holds; an event when its block ended.
    std::optional<parallel::TransportEvent> readFrom(int worker);
    // Waits up to `timeoutMs` for the workers running a block; the ones with
    // something to read go to `ready`. poll's result.
    int pollBusy(int timeoutMs, std::vector<int>& ready);

    std::vector<Worker> workers_;
    std::deque<parallel::TransportEvent> events_;
    bool abandoning_ = false;
    std::uint64_t nextId_ = 1;
};

}  // namespace quorix::cli
