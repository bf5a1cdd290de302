#pragma once
// The benchmark cohort model written by hand: one iteration draws the
// sixteen inputs in the workbook's order with the add-in's variates and
// computes the six outputs with the workbook's arithmetic.
#include <array>
#include <cstdint>

namespace quorix::bench::cohort {

using Outputs = std::array<double, 6>;

class HandWrittenModel {
public:
    HandWrittenModel();
    // One iteration; draws from the process-wide generator.
    Outputs iterate();

private:
    double lognormalMu_ = 0, lognormalSigma_ = 0;
};

// Installs the add-in's default generator (code 5) seeded with seed.
void seedGenerator(std::int32_t seed);

}  // namespace quorix::bench::cohort
