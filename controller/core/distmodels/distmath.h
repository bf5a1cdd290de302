#pragma once
// The special functions the distribution viewer's models use: the log-gamma
// function (the add-in's own, so that both sides compute alike), the beta
// function, factorials and binomial coefficients.
#include "shared/maths/lngamma.h"

namespace quorix::controller::distmodels {

using shared::lngamma;
double lnbeta(double a, double b);  // lngamma(a) + lngamma(b) − lngamma(a + b)
double betafn(double a, double b);
double factorial(double n);    // 1 for n ≤ 0
double lnfactorial(double n);  // 0 for n ≤ 0, else lngamma(n + 1)
// n!/((n − k)!·k!) rounded: exactly for n < 14, else through the logarithms.
double binomcoef(double n, double k);
double lnbinomcoef(double n, double k);

}  // namespace quorix::controller::distmodels
