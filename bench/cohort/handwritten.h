#pragma once
// The benchmark cohort model written by hand: one iteration draws the
// sixteen inputs in the workbook's order with the add-in's variates and
// computes the six outputs with the workbook's arithmetic.
#include <array>

#include "bench/support/handmodel.h"

namespace quorix::bench::cohort {

using Outputs = std::array<double, 6>;

class HandWrittenModel {
public:
    HandWrittenModel();
    // One iteration; draws from the process-wide generator.
    Outputs iterate();

private:
    LogParams lognormal_;
};

}  // namespace quorix::bench::cohort
