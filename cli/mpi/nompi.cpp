// quorix-run built without Open MPI (QUORIX_MPI=OFF).
#include <ostream>

#include "cli/exitcodes.h"
#include "cli/mpi/mpirun.h"

namespace quorix::cli {

int runMpi(RunOptions&, const std::string&, SessionIO& io, const std::string&) {
    io.err << "quorix-run: --mpi: this quorix-run was built without MPI (install libopenmpi-dev and configure "
              "with -DQUORIX_MPI=ON)\n";
    return kExitUsage;
}

}  // namespace quorix::cli
