#pragma once
// What a simulation split into blocks (--jobs) cannot do as one host does,
// found before it starts: functions that carry values from one iteration to
// the next are refused (a block's first iteration would not see the
// previous one), statistics over the iterations and run macros only warned
// about (they see, or run for, each block alone), inputs drawn in the first
// iteration of a run refused (each block would draw them afresh).
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "controller/core/automation.h"
#include "controller/core/conditions.h"

namespace quorix::cli {

struct ParallelCheck {
    std::string refusal;                // non-empty: do not run (exit code 2)
    std::vector<std::string> warnings;  // run, but say so first
};

// The Quorix functions of a formula that the blocks cannot serve alike:
// "QxStore" and the store arrays (refused), "QxMean" and the other
// statistics (warned). Names as the function table spells them.
std::vector<std::string> storeFunctionsIn(const std::string& formula);
std::vector<std::string> statisticFunctionsIn(const std::string& formula);

// Checks the workbook's formulas (through the host), the run macros of the
// settings and the conditions the run would use.
ParallelCheck checkParallelRun(controller::ExcelAutomation& host, const RunOptions& options,
                               const std::optional<std::vector<controller::InputSite>>& conditions);

}  // namespace quorix::cli
