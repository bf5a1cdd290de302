#include "addin/random/mathfuncs.h"

#include <cmath>
#include <limits>

namespace quorix::random {

namespace {

double intPower(double base, std::int64_t exponent) {
    std::uint64_t y = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
    double result = 1.0;
    while (y > 0) {
        while ((y & 1u) == 0) {
            y >>= 1;
            base *= base;
        }
        --y;
        result *= base;
    }
    return exponent < 0 ? 1.0 / result : result;
}

}  // namespace

double power(double x, double y) {
    if (y == 0.0) return 1.0;
    if (x == 0.0 && y > 0.0) return 0.0;
    if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0) return intPower(x, static_cast<std::int64_t>(y));
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    return std::exp(y * std::log(x));
}

double lnfact(std::int64_t i) {
    static constexpr double kTable[8] = {0.0,        0.0,         0.6931471806, 1.791759469,
                                         3.17805383, 4.787491743, 6.579251212,  8.525161361};
    if (i < 0) i = 0;
    if (i <= 7) return kTable[i];
    const double x = i;
    return (x + 0.5) * std::log(x) - x + 0.08333333333333 / x - 0.00277777777777 / (x * x * x) + 0.9189385332;
}

}  // namespace quorix::random
