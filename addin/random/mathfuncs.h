#pragma once
#include <cstdint>

#include "shared/maths/lngamma.h"

// Mathematical functions with the conventions every draw relies on.
namespace quorix::random {

// x^y: 1 when y = 0; 0 when x = 0 and y > 0; repeated squaring when y is a
// whole number of 32-bit size; exp(y·ln x) otherwise, NaN for x < 0.
double power(double x, double y);

// ln Γ(x), for x > 0.
using shared::lngamma;

// ln(i!): a table of rounded values up to 7!, the Stirling series above.
// Negative i are treated as 0.
double lnfact(std::int64_t i);

}  // namespace quorix::random
