#include "controller/core/saverun.h"

#include <stdexcept>

namespace quorix::controller {

std::vector<RunSummary> runSummaries(RunController& controller, std::int32_t confidencePercent) {
    std::vector<RunSummary> summaries;
    shared::Trankar ranker;
    auto& records = controller.runResults();
    for (std::size_t r = 0; r < records.size(); ++r) {
        summaries.push_back({static_cast<std::int32_t>(r + 1), records[r].varnames,
                             recordStats(records[r], confidencePercent, ranker)});
    }
    return summaries;
}

void saveRunResults(RunController& controller, const SaveChoice& choice, Overwrite overwrite) {
    if (!controller.haveResults()) throw std::logic_error("The last run left no results to save");
    if (!choice.inputs.empty()) {
        const auto& inputs = controller.runInputs();
        saveTableCsv(choice.inputs, std::span<const shared::TResultRec>(inputs), RowIndex::iteration, overwrite,
                     choice.inputNames);
    }
    const auto& records = controller.runResults();
    if (!choice.outputs.empty()) {
        const RowIndex index =
            controller.resultState() == ResultState::runOutputs ? RowIndex::run : RowIndex::iteration;
        saveTableCsv(choice.outputs, std::span<const shared::TResultplusRec>(records), index, overwrite);
    }
    if (!choice.summary.empty()) {
        const std::int32_t c = controller.settings().confidencePercent;
        saveSummaryCsv(choice.summary, runSummaries(controller, c), c, overwrite);
    }
}

}  // namespace quorix::controller
