// The coordinator over a scripted transport: dynamic hand-out, blocks kept in
// plan order whatever order they finish in, a lost worker's block run again,
// no worker left, cancel.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "controller/parallel/coordinator.h"
#include "shared/memmap/controlrec.h"

using namespace quorix::parallel;

namespace {

// Workers finish in the reverse order they were given blocks; `dies` names a
// worker that is lost at its n-th block.
class ScriptedTransport final : public Transport {
public:
    explicit ScriptedTransport(int workers) : workers_(workers) {}
    std::map<int, int> dies;  // worker -> the block count at which it is lost
    bool inOrder = false;     // finish in the order given instead
    std::vector<int> given;   // workers in the order they got blocks

    int workerCount() const override { return workers_; }
    void submit(int worker, const BlockTask& task) override {
        given.push_back(worker);
        running_.push_front({worker, task});
        ++count_[worker];
    }
    std::optional<TransportEvent> wait(std::chrono::milliseconds) override {
        if (running_.empty()) return std::nullopt;
        auto [worker, task] = inOrder ? running_.back() : running_.front();
        if (inOrder) running_.pop_back();
        else running_.pop_front();
        if (auto it = dies.find(worker); it != dies.end() && count_[worker] >= it->second)
            return TransportEvent {TransportEvent::Kind::workerLost, worker, std::nullopt, "killed"};
        BlockResult r;
        r.span = task.span;
        r.record.resize(quorix::shared::kControlRecUsed);
        quorix::shared::TControlRec rec;
        rec.itcount = static_cast<std::int32_t>(task.seed);  // which seed the block got
        quorix::shared::encodeControlRec(rec, r.record.data());
        return TransportEvent {TransportEvent::Kind::result, worker, std::move(r), {}};
    }
    void abandon() override { running_.clear(); }

private:
    int workers_;
    std::deque<std::pair<int, BlockTask>> running_;
    std::map<int, int> count_;
};

std::shared_ptr<const RunSetup> setup() { return std::make_shared<RunSetup>(); }

TEST(Coordinator, KeepsEveryBlockInPlanOrderAndRunsALostWorkersBlockAgain) {
    ScriptedTransport transport(3);
    transport.dies[2] = 2;  // worker 3, given every block that comes free, is lost during its second
    Coordinator coordinator(transport);
    std::vector<std::string> lines;
    const auto outcome = coordinator.run(setup(), 42, 2500, 3, {nullptr, [&](const std::string& l) { lines.push_back(l); }});
    ASSERT_EQ(outcome.end, SimulationOutcome::End::completed);
    ASSERT_EQ(outcome.kept.size(), 9u);
    const auto plan = planBlocks(2500, 3);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(outcome.kept[i].span.run, plan[i].run);
        EXPECT_EQ(outcome.kept[i].span.block, plan[i].block);
        const auto rec = quorix::shared::decodeControlRec(outcome.kept[i].record.data());
        EXPECT_EQ(static_cast<std::uint32_t>(rec.itcount), blockSeed(42, plan[i].run, plan[i].block));
    }
    EXPECT_EQ(outcome.workersLost, 1);
    EXPECT_EQ(outcome.blocksRerun, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Worker 3 was lost (killed); its block"), std::string::npos) << lines[0];
    EXPECT_EQ(coordinator.liveWorkers(), 2);
}

TEST(Coordinator, EndsWithoutResultsWhenNoWorkerIsLeft) {
    ScriptedTransport transport(2);
    transport.dies[0] = 1;
    transport.dies[1] = 2;
    Coordinator coordinator(transport);
    const auto outcome = coordinator.run(setup(), 1, 5000, 1, {});
    EXPECT_EQ(outcome.end, SimulationOutcome::End::noWorkers);
    EXPECT_TRUE(outcome.kept.empty());
    EXPECT_NE(outcome.failure.find("Every worker of the parallel run was lost (2 of 2)"), std::string::npos)
        << outcome.failure;
}

TEST(Coordinator, CancelKeepsTheLeadingBlocksOfASingleRunAndWholeRunsOfMany) {
    const struct {
        std::int32_t iterations, runs;
        std::size_t keptBlocks;
        std::int32_t keptRuns, keptIterations;
    } cases[] = {{5000, 1, 3, 1, 3000}, {2000, 3, 2, 1, 2000}};
    for (const auto& c : cases) {
        ScriptedTransport transport(2);
        transport.inOrder = true;
        Coordinator coordinator(transport);
        // Cancelled once 3000 iterations are done.
        const auto outcome = coordinator.run(
            setup(), 1, c.iterations, c.runs,
            {[&](std::int64_t done, std::int32_t, std::int64_t) { return done < 3000; }, nullptr});
        EXPECT_EQ(outcome.end, SimulationOutcome::End::cancelled);
        EXPECT_EQ(outcome.kept.size(), c.keptBlocks) << c.runs;
        EXPECT_EQ(outcome.keptRuns, c.keptRuns) << c.runs;
        EXPECT_EQ(outcome.keptIterations, c.keptIterations) << c.runs;
    }
}

}  // namespace
