#pragma once
// The realistic benchmark model written by hand, as a programmer would write
// it in C++: what does not change between iterations (ages, life-table
// rates, discount factors, half-cycle weights) is worked out once; an
// iteration draws the inputs in the workbook's order with the add-in's
// variates and computes the outputs with the workbook's arithmetic.
#include <vector>

#include "bench/realistic/realisticparams.h"
#include "bench/support/handmodel.h"

namespace quorix::bench::realistic {

class HandWrittenModel {
public:
    explicit HandWrittenModel(const Shape& shape = {});
    // One iteration, drawing from the process-wide generator; the outputs in
    // the order of outputNames().
    const std::vector<double>& iterate();

private:
    Shape shape_;
    std::vector<Input> inputs_;
    std::vector<LogParams> logParams_;  // of the lognormal and hazard-ratio inputs
    // By cycle, the same in every iteration.
    std::vector<double> age_, deathRate_, pDeathWell_, halfCycle_, discountCosts_, discountQalys_;
    // Filled by each iteration.
    std::vector<double> draws_, ageFactor_, pDeathSick_, pDeathSevere_, cost_, qalys_, outputs_;
};

}  // namespace quorix::bench::realistic
