#include "controller/core/distmodels/distmath.h"

#include <cmath>

namespace quorix::controller::distmodels {

double lnbeta(double a, double b) { return lngamma(a) + lngamma(b) - lngamma(a + b); }

double betafn(double a, double b) { return std::exp(lnbeta(a, b)); }

double factorial(double n) {
    double f = 1;
    for (double i = 2; i <= n; ++i) f *= i;
    return f;
}

double lnfactorial(double n) { return n <= 0 ? 0 : lngamma(n + 1); }

double binomcoef(double n, double k) {
    if (n < 14) return std::nearbyint(factorial(n) / (factorial(n - k) * factorial(k)));
    return std::nearbyint(std::exp(lnfactorial(n) - lnfactorial(n - k) - lnfactorial(k)));
}

double lnbinomcoef(double n, double k) { return lnfactorial(n) - lnfactorial(n - k) - lnfactorial(k); }

}  // namespace quorix::controller::distmodels
