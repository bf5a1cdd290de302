#pragma once
// The worker's side of a block: its own data directory and control record,
// which its quorix-host reads (the host runs with QUORIX_DOCUMENTS set to the
// folder of that record). prepare() writes the record for a task, the host
// runs QxItnumBlock with the arguments returned, collect() reads what the
// block left into a BlockResult.
#include <array>
#include <memory>
#include <string>

#include "controller/core/automation.h"
#include "controller/parallel/blocktask.h"
#include "shared/memmap/controlmap.h"

namespace quorix::parallel {

// The add-in's entry point for one block: QxItnumBlock(seed, firstIteration, run)
// runs the record's itcount iterations as run `run`, its generator seeded
// with `seed`, QxIteration counting from firstIteration + 1.
inline constexpr const char* kBlockEntryPoint = "QxItnumBlock";

class BlockWorkspace {
public:
    // `dataDir`: the worker's exchange files (created when missing);
    // `controlMapPath`: its host's control record.
    BlockWorkspace(std::string dataDir, const std::string& controlMapPath);
    ~BlockWorkspace();

    // Writes the worker's record (the setup's settings with this
    // workspace's files, the block's size, `progressWindow` as the
    // controller's window: 0 sends no progress messages, a window that
    // answers 1 stops the block) and the conditions file; returns
    // QxItnumBlock's arguments.
    std::array<controller::AutomationArg, 3> prepare(const BlockTask& task, std::uint64_t progressWindow = 0);
    // Reads the record and files after the call returned.
    BlockResult collect(const BlockTask& task);

    const std::string& dataDir() const { return dataDir_; }

private:
    std::string dataDir_;
    std::unique_ptr<shared::TControlMap> map_;
};

// One block on a host reached through `host` (attached): prepare, run,
// collect. Throws controller::EAutomationError when the host fails.
BlockResult runBlock(controller::ExcelAutomation& host, BlockWorkspace& workspace, const BlockTask& task);

}  // namespace quorix::parallel
