#pragma once
// One quorix-run session over a spreadsheet host: connect, run the
// simulation as the controller does, print the summary and the report, save
// CSV and JSON when asked, and decide the exit code.
#include <sys/types.h>

#include <functional>
#include <iosfwd>
#include <string>

#include "cli/options.h"
#include "cli/progressbar.h"
#include "cli/runoutcome.h"
#include "controller/core/automation.h"

namespace quorix::parallel {
class ParallelAutomation;
}

namespace quorix::cli {

struct SessionIO {
    std::ostream& out;  // summary, run report (and JSON with --json -)
    std::ostream& err;  // progress, status texts, errors
    bool terminal = false;   // err is a terminal: draw the progress bar in place
    int width = 80;
    // True once Ctrl-C was pressed; asked at every progress message.
    std::function<bool()> interrupted = [] { return false; };
    ProgressDisplay::Clock clock = ProgressDisplay::steadySeconds;
    // What became of a host that quorix-run started, once it has ended on its
    // own ("quorix-host was ended by signal 9 during the run"); else empty.
    std::function<std::string()> hostEnded = [] { return std::string(); };
    // The host the run talks to, asked at its first progress message (0:
    // none, as for parallel workers): while progress messages come, the run
    // and the host share a processor.
    std::function<pid_t()> hostPid = [] { return pid_t(0); };
    // The control record's file (empty: the one in the documents folder) and
    // the exchange files' folder when --data-dir names none (empty: the data
    // directory beside the program). quorix-run gives each run its own.
    std::string controlMapPath {};
    std::string privateDataDir {};
    // A parallel run (--jobs): the automation is this facade, whose progress
    // and messages the session takes and whose outcome it reports.
    parallel::ParallelAutomation* parallel = nullptr;
};

// `programDir` is where the data directory is looked for when the options
// name none. The automation need not be attached yet.
RunOutcome runSession(const RunOptions& options, controller::ExcelAutomation& automation,
                      const std::string& programDir, SessionIO& io);

}  // namespace quorix::cli
