#pragma once
// Unit MatrixUnit: the one Cholesky factorisation. The add-in factorises its
// correlation and covariance matrices with it (addin/multivariate), and the
// controller's matrix routines (controller/core/matrix.h) wrap it for the
// correlation check and the nearest-correlation repair, so a matrix the
// controller passes is one the add-in accepts.
#include <cstdint>
#include <span>

namespace quorix::shared {

// Factorises the symmetric n × n matrix whose upper triangle (with the
// diagonal) is given in `a`, row-major. Afterwards the strictly lower triangle
// of `a` holds the off-diagonal elements of the lower factor L and `p` its
// diagonal, so that L·Lᵀ is the matrix; the upper triangle is unchanged.
// False as soon as a pivot is not strictly positive (the matrix is not
// positive definite); `a` and `p` then hold a partial result.
// Throws std::invalid_argument when a or p is shorter than n × n or n.
bool cholesky(std::span<double> a, std::int32_t n, std::span<double> p);

// y := L·z for the factor `cholesky` left in a and p: the strictly lower
// triangle of a and the diagonal p.
void lowermultiply(std::span<const double> a, std::int32_t n, std::span<const double> p,
                   std::span<const double> z, std::span<double> y);

}  // namespace quorix::shared
