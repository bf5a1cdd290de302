// quorix-bench-cohort OUT.xlsx: writes the benchmark cohort model.
// quorix-bench-cohort --cells: prints its text description instead.
#include <cstring>
#include <iostream>

#include "bench/cohort/cohortworkbook.h"

int main(int argc, char** argv) {
    using namespace quorix::bench::cohort;
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::cerr << "usage: quorix-bench-cohort OUT.xlsx | --cells\n"
                     "Writes the benchmark cohort model (2 strategies x 4 states x 40 cycles,\n"
                     "16 random inputs, 6 outputs) to OUT.xlsx, or prints its cell description.\n";
        return 2;
    }
    try {
        if (std::strcmp(argv[1], "--cells") == 0) {
            std::cout << cohortCells();
            return 0;
        }
        writeCohortWorkbook(argv[1]);
        std::cout << "wrote " << argv[1] << " (" << cohortFormulaCells() << " formula cells)\n";
    } catch (const std::exception& e) {
        std::cerr << "quorix-bench-cohort: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
