// quorix-bench-cohort [--outputs N] OUT.xlsx: writes the benchmark cohort model.
// quorix-bench-cohort [--outputs N] --cells: prints its text description instead.
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/cohort/cohortworkbook.h"

int main(int argc, char** argv) {
    using namespace quorix::bench::cohort;
    int outputs = 6;
    std::string target;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--outputs" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 6 || n > kMaxOutputs) usage = true;
            outputs = static_cast<int>(n);
        } else if (target.empty() && !a.empty() && (a == "--cells" || a[0] != '-')) {
            target = a;
        } else {
            usage = true;
        }
    }
    if (usage || target.empty()) {
        std::cerr << "usage: quorix-bench-cohort [--outputs N] OUT.xlsx | --cells\n"
                     "Writes the benchmark cohort model (2 strategies x 4 states x 40 cycles,\n"
                     "16 random inputs, 6 outputs) to OUT.xlsx, or prints its cell description.\n"
                     "--outputs N (6 to " << kMaxOutputs << ") adds per-cycle outputs.\n";
        return 2;
    }
    try {
        if (target == "--cells") {
            std::cout << cohortCells(outputs);
            return 0;
        }
        writeCohortWorkbook(target, outputs);
        std::cout << "wrote " << target << " (" << cohortFormulaCells(outputs) << " formula cells, " << outputs
                  << " outputs)\n";
    } catch (const std::exception& e) {
        std::cerr << "quorix-bench-cohort: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
