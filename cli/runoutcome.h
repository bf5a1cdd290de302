#pragma once
// What a quorix-run session ends with: the basis of the terminal output,
// the JSON file and the exit code.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/ceoutput.h"
#include "cli/failediterations.h"
#include "cli/partialrun.h"
#include "cli/provenance.h"
#include "controller/core/conditions.h"
#include "controller/core/resultstate.h"
#include "controller/core/saveresults.h"
#include "controller/core/sensitivity.h"
#include "controller/core/univariate.h"

namespace quorix::cli {

// The minimiser's result as the workbook shows it after the run.
struct MinimumOutcome {
    std::string name;
    std::string cells;          // the QxMinimize range read
    std::vector<double> point;  // its values, row by row
    double value = 0;           // the QxMinimizeResult cell
};

// A run split into blocks (--jobs): how, and what the workers went through.
struct ParallelOutcome {
    int workers = 0;
    std::int32_t blockIterations = 0;
    int workersLost = 0;
    int blocksRerun = 0;
};

struct RunOutcome {
    std::string workbook;
    std::int32_t iterations = 0;  // the count the run used (QxSetItno may change it)
    std::int32_t runs = 1;
    std::int32_t confidencePercent = 95;
    std::int32_t decimals = 3;
    controller::ResultState state = controller::ResultState::none;
    std::int32_t status = -1;        // the add-in's closing status, -1 none
    std::string statusText;          // its text, empty without a status
    bool interrupted = false;        // Ctrl-C cancelled the run
    std::optional<PartialRun> partial;  // the results hold only what the cancelled run completed
    std::vector<controller::RunSummary> summaries;
    std::vector<FailedOutput> failedOutputs;  // outputs with error values in some iterations
    std::vector<std::string> report;    // the run report lines
    std::vector<std::string> messages;  // the errors and warnings the run showed (status texts among them)
    std::vector<std::string> errors;    // the add-in's error list
    // The random-function call sites with the conditions of this session
    // (--list-inputs, --fire, --conditions).
    std::optional<std::vector<controller::InputSite>> inputs;
    std::optional<controller::UnivariateResult> univariate;  // --univariate
    std::optional<MinimumOutcome> minimum;  // with --minimise
    std::optional<controller::SensitivityTable> sensitivity;  // --sensitivity
    std::optional<CeOutcome> costEffectiveness;  // --strategy
    std::optional<Provenance> provenance;  // seed, generator, workbook, date, elapsed time
    std::optional<ParallelOutcome> parallel;  // --jobs
    int exitCode = 0;
};

}  // namespace quorix::cli
