#pragma once
// What the hand-written twins of the benchmark workbooks need from the
// add-in: its generator, seeded as quorix-run --seed seeds it, and the
// parameters its lognormal draws from.
#include <cstdint>

namespace quorix::bench {

// Installs the add-in's default generator (code 5) seeded with seed.
void seedGenerator(std::int32_t seed);

// The mean and standard deviation of a lognormal as the parameters of its
// logarithm, the way QxLognormal converts them.
struct LogParams {
    double mu = 0, sigma = 0;
};
LogParams lognormalOfMeanStdev(double mean, double stdev);

}  // namespace quorix::bench
