#pragma once
// The coordinator of a parallel simulation: plans the blocks, hands them to
// idle workers as they finish (so a slow worker never holds the run), runs a
// lost worker's block again on another, and keeps the results in plan order
// for the merge. It knows workers only through a Transport.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/parallel/blocktask.h"
#include "controller/parallel/transport.h"

namespace quorix::parallel {

// What the coordinator tells its front end while it runs.
struct CoordinatorCallbacks {
    // Iterations completed so far (over all runs), the leading runs that are
    // complete, and the plan's total; answers false to cancel. Called at
    // every block's end and at least every `tick` while waiting.
    std::function<bool(std::int64_t done, std::int32_t completedRuns, std::int64_t total)> progress;
    // A worker lost and what became of its block, as a line for the user.
    std::function<void(const std::string&)> message;
};

struct SimulationOutcome {
    enum class End {
        completed,     // every block ran
        cancelled,     // progress answered false
        blockStatus,   // a block ended with an add-in status (stop, failed macro, bad name)
        noWorkers      // every worker was lost before the plan was done
    };
    End end = End::completed;
    std::int32_t status = -1;  // blockStatus: the status of the first such block in plan order
    // The results to merge: whole runs in run order, or for a single run the
    // leading blocks that completed (cancelled). Empty when none is kept.
    std::vector<BlockResult> kept;
    std::int32_t keptRuns = 0;        // complete runs in `kept`
    std::int32_t keptIterations = 0;  // iterations of each kept run (a cancelled single run: fewer)
    int workersLost = 0;
    int blocksRerun = 0;
    std::string failure;  // noWorkers: why, for the user
    // The record of the first block that came back, kept or not: the
    // counts of the call sites for the run report.
    Bytes firstRecord;
    // blockStatus: the block that ended with the status (its error list
    // explains the stop).
    std::optional<BlockResult> stopped;
};

class Coordinator {
public:
    explicit Coordinator(Transport& transport, std::chrono::milliseconds tick = std::chrono::milliseconds(200));

    // Runs `runs` runs of `iterations` iterations in blocks of
    // `blockIterations`, every block seeded from `seed`.
    SimulationOutcome run(std::shared_ptr<const RunSetup> setup, std::uint32_t seed, std::int32_t iterations,
                          std::int32_t runs, const CoordinatorCallbacks& callbacks,
                          std::int32_t blockIterations = kBlockIterations);

    // Workers still alive (lost ones get no more tasks, in later runs too).
    int liveWorkers() const;

private:
    Transport& transport_;
    std::chrono::milliseconds tick_;
    std::vector<bool> lost_;
};

}  // namespace quorix::parallel
