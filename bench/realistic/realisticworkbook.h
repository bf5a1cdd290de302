#pragma once
// The realistic benchmark model as a workbook description (the text format
// of examples/generate), and as an xlsx file. Sheets: Inputs, Life table, one
// Markov trace per strategy, Results.
#include <string>

#include "bench/realistic/realisticparams.h"

namespace quorix::bench::realistic {

// Throws std::invalid_argument for a shape out of range.
std::string realisticCells(const Shape& shape = {});

// Throws std::runtime_error on failure.
void writeRealisticWorkbook(const std::string& path, const Shape& shape = {});

int realisticFormulaCells(const Shape& shape = {});

}  // namespace quorix::bench::realistic
