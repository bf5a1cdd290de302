#pragma once
// quorix-run --mpi, started by mpirun on every rank: rank 0 coordinates the
// run (and runs blocks on a host of its own), every other rank runs blocks
// on its own host. Without Open MPI in the build, --mpi is refused.
#include <string>

#include "cli/options.h"
#include "cli/session.h"

namespace quorix::cli {

// `folder`: this rank's private folder (exchange files, control records, a
// workbook received from rank 0). `options.seed` holds rank 0's seed on
// rank 0. Returns the process's exit code.
int runMpi(RunOptions& options, const std::string& programDir, SessionIO& io, const std::string& folder);

}  // namespace quorix::cli
