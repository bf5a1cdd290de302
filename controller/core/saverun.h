#pragma once
// Saving the results of the controller's last run: the three files a user
// can ask for, each written only when its name is given.
#include <string>
#include <vector>

#include "controller/core/runcontroller.h"
#include "controller/core/saveresults.h"

namespace quorix::controller {

struct SaveChoice {
    std::string inputs;   // every run's sampled inputs
    std::string outputs;  // every result record
    std::string summary;  // the statistics of every result record
    std::vector<std::string> inputNames {};  // headings of the inputs' columns; empty: the add-in's names
};

// Throws std::logic_error when the last run left no results, EFileExists for
// a file that exists (unless overwriting), and the errors of the file layer
// when inputs cannot be read or a file cannot be written. Files are written
// in the order inputs, outputs, summary; those before a failure stay.
void saveRunResults(RunController& controller, const SaveChoice& choice, Overwrite overwrite = Overwrite::refuse);

// The statistics of every result record, with the confidence percentage of
// the settings.
std::vector<RunSummary> runSummaries(RunController& controller, std::int32_t confidencePercent);

}  // namespace quorix::controller
