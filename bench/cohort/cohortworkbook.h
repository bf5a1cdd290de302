#pragma once
// The benchmark cohort model as a workbook description (the text format of
// examples/generate), and as an xlsx file.
#include <string>

#include "bench/cohort/cohortparams.h"

namespace quorix::bench::cohort {

// The size of the model, for measuring how a run grows: the benchmark
// model is the default. Outputs above 6 are per-cycle outputs (the
// discounted cost and QALYs of each strategy in each cycle), so at most
// maxOutputs(cycles); the first six stay the same. The hand-written model
// has the default size.
struct CohortShape {
    int outputs = 6;
    int cycles = kCycles;
};
inline constexpr int maxOutputs(int cycles) { return 6 + 4 * (cycles + 1); }
inline constexpr int kMaxCycles = 10000;

// The model as .cells text: sheets Parameters, Cohort and Results. Throws
// std::invalid_argument for a shape out of range.
std::string cohortCells(const CohortShape& shape = {});

// Writes the model to path as xlsx; throws std::runtime_error on failure.
void writeCohortWorkbook(const std::string& path, const CohortShape& shape = {});

// How many cells of the model hold a formula (a range filled with one
// formula counts each of its cells).
int cohortFormulaCells(const CohortShape& shape = {});

}  // namespace quorix::bench::cohort
