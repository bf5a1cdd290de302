#pragma once
// Square matrices of doubles and the controller's matrix routines: LU
// decomposition (Crout, implicit partial pivoting), back-substitution,
// inversion, Cholesky decomposition and the Jacobi eigenvalues of a
// symmetric matrix. Indices count from 0; a(i, j) is row i, column j.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorix::controller {

class SquareMatrix {
public:
    SquareMatrix() = default;
    explicit SquareMatrix(std::size_t n, double fill = 0) : n_(n), a_(n * n, fill) {}
    static SquareMatrix identity(std::size_t n);
    // From rows of equal length n (throws std::invalid_argument otherwise).
    static SquareMatrix fromRows(const std::vector<std::vector<double>>& rows);

    std::size_t size() const { return n_; }
    double& operator()(std::size_t i, std::size_t j) { return a_[i * n_ + j]; }
    double operator()(std::size_t i, std::size_t j) const { return a_[i * n_ + j]; }
    // Row after row, for the routines that take a flat matrix.
    std::span<double> elements() { return a_; }
    bool operator==(const SquareMatrix&) const = default;

private:
    std::size_t n_ = 0;
    std::vector<double> a_;
};

// The combined L and U factors of a row permutation of a matrix.
struct LUFactors {
    SquareMatrix lu;
    std::vector<std::size_t> pivots;  // the row swapped with row j at column j
    double sign = 1;                  // of the permutation
};

// Crout's LU decomposition with implicit partial pivoting (each row scaled by
// its largest magnitude; the last row wins a tie). Fails, returning false,
// when a row is all zeros or a pivot is exactly 0.
bool luDecompose(const SquareMatrix& a, LUFactors& out);

// Solves A x = b in place on b from A's factors.
void luSolve(const LUFactors& f, std::vector<double>& b);

// The inverse of a, one column of the identity solved at a time after one
// decomposition; false, with a unchanged, when the decomposition fails.
bool invert(SquareMatrix& a);

// Cholesky decomposition in place: the lower triangle gets the factor L with
// A = L·Lᵀ. False when the matrix is not positive definite.
bool cholesky(SquareMatrix& a);

struct Eigen {
    std::vector<double> values;
    SquareMatrix vectors;  // column k belongs to values[k]
    std::int32_t rotations = 0;
};
// Jacobi eigen-decomposition of a symmetric matrix, at most 50 sweeps. The
// elements above a's diagonal are destroyed; the diagonal and the lower
// triangle stay.
Eigen jacobiEigen(SquareMatrix& a);

}  // namespace quorix::controller
