#include "bench/support/handmodel.h"

#include <cmath>

#include "addin/random/rangen.h"

namespace quorix::bench {

void seedGenerator(std::int32_t seed) { random::replacerng(random::createrng(random::kRngFastMarsaglia, seed)); }

LogParams lognormalOfMeanStdev(double mean, double stdev) {
    const double lnmean = std::log(mean);
    const double sigma = std::sqrt(std::log(stdev * stdev + std::exp(2 * lnmean)) - 2 * lnmean);
    return {lnmean - sigma * sigma * 0.5, sigma};
}

}  // namespace quorix::bench
