#pragma once
// The benchmark cohort model as a workbook description (the text format of
// examples/generate), and as an xlsx file.
#include <string>

namespace quorix::bench::cohort {

// The model as .cells text: sheets Parameters, Cohort and Results.
std::string cohortCells();

// Writes the model to path as xlsx; throws std::runtime_error on failure.
void writeCohortWorkbook(const std::string& path);

// How many cells of the model hold a formula (a range filled with one
// formula counts each of its cells).
int cohortFormulaCells();

}  // namespace quorix::bench::cohort
