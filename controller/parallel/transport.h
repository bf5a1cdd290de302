#pragma once
// How the coordinator reaches its workers. The coordinator owns the plan and
// the merge; a transport only hands a task to a named worker and reports
// what comes back. The local transport runs quorix-host processes on this
// machine; another transport (MPI ranks) implements the same interface.
#include <chrono>
#include <optional>
#include <string>

#include "controller/parallel/blocktask.h"

namespace quorix::parallel {

struct TransportEvent {
    enum class Kind { result, workerLost };
    Kind kind = Kind::result;
    int worker = 0;
    std::optional<BlockResult> result;  // Kind::result
    std::string reason;                 // Kind::workerLost: "quorix-host was ended by signal 9", ...
};

class Transport {
public:
    virtual ~Transport() = default;
    // Workers started, numbered 0..workerCount()-1 (lost ones included).
    virtual int workerCount() const = 0;
    // Starts `task` on an idle, live worker. The worker owns nothing of the
    // coordinator: the task carries everything it needs.
    virtual void submit(int worker, const BlockTask& task) = 0;
    // The next event, waiting at most `timeout`; nothing when none came.
    // After workerLost the worker's task is gone and it gets no more.
    virtual std::optional<TransportEvent> wait(std::chrono::milliseconds timeout) = 0;
    // Abandons every block under way (cancel, failure): the workers stop
    // what they run as soon as they can and stay usable for the next
    // simulation when they can.
    virtual void abandon() = 0;
};

}  // namespace quorix::parallel
