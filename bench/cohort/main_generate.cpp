// quorix-bench-cohort [--outputs N] [--cycles N] OUT.xlsx | --cells: writes
// the benchmark cohort model, or prints its text description.
#include <iostream>
#include <string>

#include "bench/cohort/cohortworkbook.h"
#include "bench/support/modelfile.h"

int main(int argc, char** argv) {
    using namespace quorix::bench::cohort;
    CohortShape shape;
    std::string target;
    if (!quorix::bench::readGeneratorArgs(argc, argv, {{"--outputs", &shape.outputs}, {"--cycles", &shape.cycles}},
                                          target)) {
        std::cerr << "usage: quorix-bench-cohort [--outputs N] [--cycles N] OUT.xlsx | --cells\n"
                     "Writes the benchmark cohort model (2 strategies x 4 states x " << kCycles << " cycles,\n"
                     "16 random inputs, 6 outputs) to OUT.xlsx, or prints its cell description.\n"
                     "--cycles N (1 to " << kMaxCycles << ") changes the number of cycles; --outputs N\n"
                     "(6 to 6 + 4 x (cycles + 1)) adds per-cycle outputs.\n";
        return 2;
    }
    try {
        if (target == "--cells") {
            std::cout << cohortCells(shape);
            return 0;
        }
        writeCohortWorkbook(target, shape);
        std::cout << "wrote " << target << " (" << cohortFormulaCells(shape) << " formula cells, " << shape.outputs
                  << " outputs, " << shape.cycles << " cycles)\n";
    } catch (const std::exception& e) {
        std::cerr << "quorix-bench-cohort: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
