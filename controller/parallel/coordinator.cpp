#include "controller/parallel/coordinator.h"

#include <map>
#include <set>
#include <stdexcept>

#include "shared/memmap/controlrec.h"
#include "shared/memmap/statuscodes.h"

namespace quorix::parallel {
namespace {

std::int32_t statusOf(const BlockResult& r) {
    if (r.record.size() < shared::kControlRecUsed) throw std::runtime_error("A block result carries no control record");
    return shared::decodeControlRec(r.record.data()).status;
}

std::string blockText(const BlockSpan& s) {
    return "run " + std::to_string(s.run + 1) + ", iterations " + std::to_string(s.firstIteration + 1) + "-" +
           std::to_string(s.firstIteration + s.iterations);
}

}  // namespace

Coordinator::Coordinator(Transport& transport, std::chrono::milliseconds tick)
    : transport_(transport), tick_(tick),
      lost_(static_cast<std::size_t>(transport.workerCount()), false) {}

int Coordinator::liveWorkers() const {
    int n = 0;
    for (bool l : lost_) n += l ? 0 : 1;
    return n;
}

SimulationOutcome Coordinator::run(std::shared_ptr<const RunSetup> setup, std::uint32_t seed, std::int32_t iterations,
                                   std::int32_t runs, const CoordinatorCallbacks& callbacks,
                                   std::int32_t blockIterations) {
    const std::vector<BlockSpan> plan = planBlocks(iterations, runs, blockIterations);
    lost_.resize(static_cast<std::size_t>(transport_.workerCount()), false);
    SimulationOutcome outcome;
    std::set<std::size_t> pending;  // plan indices, the earliest handed out first
    for (std::size_t i = 0; i < plan.size(); ++i) pending.insert(i);
    std::vector<std::optional<BlockResult>> results(plan.size());
    std::map<int, std::size_t> busy;  // worker -> plan index
    std::size_t finished = 0;
    std::int64_t done = 0;
    const std::int64_t total = static_cast<std::int64_t>(iterations) * runs;
    std::size_t leading = 0;  // blocks complete from the start of the plan
    std::optional<std::size_t> stoppedAt;

    const auto completedRuns = [&] {
        std::int32_t r = 0;
        while (r < runs) {
            // A run is complete when the leading blocks reach past its last block.
            const bool complete = leading == plan.size() || plan[leading].run > r;
            if (!complete) break;
            ++r;
        }
        return r;
    };

    for (;;) {
        for (int w = 0; w < static_cast<int>(lost_.size()) && !pending.empty(); ++w) {
            if (lost_[static_cast<std::size_t>(w)] || busy.contains(w)) continue;
            const std::size_t i = *pending.begin();
            pending.erase(pending.begin());
            busy[w] = i;
            transport_.submit(w, BlockTask {plan[i], blockSeed(seed, plan[i].run, plan[i].block), setup});
        }
        if (finished == plan.size()) break;
        if (busy.empty()) {
            outcome.end = SimulationOutcome::End::noWorkers;
            outcome.failure = "Every worker of the parallel run was lost (" + std::to_string(outcome.workersLost) +
                              " of " + std::to_string(lost_.size()) + "); " + std::to_string(plan.size() - finished) +
                              " of " + std::to_string(plan.size()) + " blocks did not run. No results are kept.";
            break;
        }
        const auto event = transport_.wait(tick_);
        if (event && event->kind == TransportEvent::Kind::workerLost) {
            lost_[static_cast<std::size_t>(event->worker)] = true;
            ++outcome.workersLost;
            std::string line = "Worker " + std::to_string(event->worker + 1) + " was lost";
            if (!event->reason.empty()) line += " (" + event->reason + ")";
            if (auto it = busy.find(event->worker); it != busy.end()) {
                pending.insert(it->second);
                ++outcome.blocksRerun;
                line += "; its block (" + blockText(plan[it->second]) + ") runs again on another worker";
                busy.erase(it);
            }
            if (callbacks.message) callbacks.message(line);
        } else if (event && event->result) {
            const auto it = busy.find(event->worker);
            if (it == busy.end()) throw std::runtime_error("A worker returned a block it was not given");
            const std::size_t i = it->second;
            busy.erase(it);
            const BlockSpan& got = event->result->span;
            if (got.run != plan[i].run || got.block != plan[i].block || got.iterations != plan[i].iterations)
                throw std::runtime_error("Worker " + std::to_string(event->worker + 1) + " returned another block than " +
                                         blockText(plan[i]));
            const std::int32_t status = statusOf(*event->result);
            if (outcome.firstRecord.empty()) outcome.firstRecord = event->result->record;
            results[i] = std::move(*event->result);
            if (status >= 0) {
                outcome.end = SimulationOutcome::End::blockStatus;
                outcome.status = status;
                stoppedAt = i;
                break;
            }
            ++finished;
            done += plan[i].iterations;
            while (leading < plan.size() && results[leading]) ++leading;
        }
        if (callbacks.progress && !callbacks.progress(done, completedRuns(), total)) {
            outcome.end = SimulationOutcome::End::cancelled;
            break;
        }
    }
    if (!busy.empty()) transport_.abandon();

    std::size_t keep = 0;
    switch (outcome.end) {
    case SimulationOutcome::End::completed:
        keep = plan.size();
        outcome.keptRuns = runs;
        outcome.keptIterations = iterations;
        break;
    case SimulationOutcome::End::cancelled:
    case SimulationOutcome::End::blockStatus:
        if (runs == 1 && outcome.end == SimulationOutcome::End::cancelled) {
            keep = leading;
            outcome.keptRuns = keep > 0 ? 1 : 0;
            for (std::size_t i = 0; i < keep; ++i) outcome.keptIterations += plan[i].iterations;
        } else {
            outcome.keptRuns = completedRuns();
            while (keep < plan.size() && plan[keep].run < outcome.keptRuns) ++keep;
            outcome.keptIterations = iterations;
        }
        break;
    case SimulationOutcome::End::noWorkers: break;
    }
    if (stoppedAt) outcome.stopped = std::move(results[*stoppedAt]);
    for (std::size_t i = 0; i < keep; ++i) outcome.kept.push_back(std::move(*results[i]));
    return outcome;
}

}  // namespace quorix::parallel
