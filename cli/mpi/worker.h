#pragma once
// A worker rank of quorix-run --mpi (every rank but 0): runs the blocks rank
// 0 hands it on its own quorix-host, sends back their results, and ends when
// rank 0 says stop. A host that dies, or a rank stopped by a signal, is
// reported to rank 0 as a lost worker; the rank then only waits to be told
// to stop, so that the job ends in order.
#include <functional>

#include "cli/localworkers.h"
#include "cli/mpi/mpilink.h"

namespace quorix::cli::mpi {

// `local`: this rank's one host, serving. Returns when rank 0 sends kStop.
void serveBlocks(MpiLink& link, LocalWorkers& local, const std::function<bool()>& interrupted);

}  // namespace quorix::cli::mpi
