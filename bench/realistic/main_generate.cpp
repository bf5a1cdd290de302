// quorix-bench-realistic [--strategies N] [--cycles N] OUT.xlsx | --cells:
// writes the realistic benchmark model, or prints its text description.
#include <iostream>
#include <string>

#include "bench/realistic/realisticworkbook.h"
#include "bench/support/modelfile.h"

int main(int argc, char** argv) {
    using namespace quorix::bench::realistic;
    Shape shape;
    std::string target;
    if (!quorix::bench::readGeneratorArgs(argc, argv,
                                          {{"--strategies", &shape.strategies}, {"--cycles", &shape.cycles}}, target)) {
        const Shape standard;
        std::cerr << "usage: quorix-bench-realistic [--strategies N] [--cycles N] OUT.xlsx | --cells\n"
                     "Writes the realistic benchmark model (" << standard.strategies << " strategies x 4 states x "
                  << standard.cycles << " cycles,\n"
                     "a life table, " << modelInputs(standard.strategies).size() << " random inputs, "
                  << outputNames(standard.strategies).size() << " outputs) to OUT.xlsx, or prints its cell description.\n"
                     "--strategies N (2 to " << kMaxStrategies << ") sets the strategies, each a sheet of its own\n"
                     "(N + 3 sheets in all, 3 more random inputs and 3 more outputs per strategy);\n"
                     "--cycles N (1 to " << kMaxCycles << ") sets the yearly cycles, a row of 22 cells each.\n";
        return 2;
    }
    try {
        if (target == "--cells") {
            std::cout << realisticCells(shape);
            return 0;
        }
        writeRealisticWorkbook(target, shape);
        std::cout << "wrote " << target << " (" << realisticFormulaCells(shape) << " formula cells on "
                  << shape.strategies + 3 << " sheets, " << modelInputs(shape.strategies).size() << " random inputs, "
                  << outputNames(shape.strategies).size() << " outputs, " << shape.cycles << " cycles)\n";
    } catch (const std::exception& e) {
        std::cerr << "quorix-bench-realistic: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
