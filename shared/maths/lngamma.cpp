#include "shared/maths/lngamma.h"

#include <cmath>

namespace quorix::shared {

double lngamma(double x) {
    static constexpr double kCoefficients[6] = {76.18009172947146,     -86.50532032941678,
                                                24.01409824083091,     -1.231739572450155,
                                                0.001208650973866179,  -5.395239384953e-6};
    const double t = x + 5.5;
    double ser = 1.000000000190015;
    for (int j = 0; j < 6; ++j) ser += kCoefficients[j] / (x + (j + 1));
    return (x + 0.5) * std::log(t) - t + std::log(2.5066282746310007 * ser / x);
}

}  // namespace quorix::shared
