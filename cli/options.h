#pragma once
// quorix-run's command line: what to run, how, and where the results go.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/analysisoptions.h"
#include "cli/ceoptions.h"
#include "cli/reportoptions.h"
#include "cli/sensitivityoptions.h"
#include "controller/core/controlsettings.h"

namespace quorix::cli {

struct RunOptions {
    std::string model;                    // the workbook quorix-host opens (empty with --attach)
    bool attach = false;                  // use a host that is already running
    std::string attachSocket;             // its socket; empty: the newest running host
    std::vector<std::string> addins;      // --addin, handed to the started host
    std::optional<std::uint32_t> seed;    // QUORIX_SEED of the started host
    std::string dataDir;                  // exchange files; empty: a private folder of this run
    bool keepFiles = false;               // keep the run's private folder (exchange files, control record)
    int jobs = 0;                         // --jobs: hosts of a parallel run; 0 one host as before
    std::string csvDir;                   // save inputs.csv, outputs.csv, summary.csv here
    std::string jsonFile;                 // write the run's summary as JSON ("-": standard output)
    bool overwrite = false;               // replace existing CSV and JSON files
    bool allowErrors = false;             // run although random functions or outputs show #NAME?
    bool quiet = false;                   // no progress and no run report
    controller::ControllerSettings settings;
    AnalysisOptions analysis;             // conditional firing, --list-inputs, --univariate
    SensitivityOptions sensitivity;       // --sensitivity, --check-correlation (runs no workbook)
    CeOptions costEffectiveness;          // --strategy, --reference, --wtp, --population
    ReportOptions report;                 // --report, --plots, --percentiles
    bool mpi = false;                     // --mpi: one rank of an MPI job started by mpirun
};

// The outcome of parsing: options to run with, or an exit code and the text
// to print (the help on standard output with code 0, an error on standard
// error otherwise).
struct ParsedCommandLine {
    std::optional<RunOptions> options;
    int exitCode = 0;
    std::string text;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

}  // namespace quorix::cli
