#pragma once
// The benchmark cohort model as a workbook description (the text format of
// examples/generate), and as an xlsx file.
#include <string>

#include "bench/cohort/cohortparams.h"

namespace quorix::bench::cohort {

// The most outputs a model can have: the six totals and increments, then
// the discounted cost and QALYs of each strategy in each cycle.
inline constexpr int kMaxOutputs = 6 + 4 * (kCycles + 1);

// The model as .cells text: sheets Parameters, Cohort and Results. outputs
// above 6 (at most kMaxOutputs) adds per-cycle outputs for measuring how a
// run grows with its outputs; the first six stay the same.
std::string cohortCells(int outputs = 6);

// Writes the model to path as xlsx; throws std::runtime_error on failure.
void writeCohortWorkbook(const std::string& path, int outputs = 6);

// How many cells of the model hold a formula (a range filled with one
// formula counts each of its cells).
int cohortFormulaCells(int outputs = 6);

}  // namespace quorix::bench::cohort
