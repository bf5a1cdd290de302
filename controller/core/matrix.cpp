#include "controller/core/matrix.h"

#include <cmath>
#include <stdexcept>

#include "shared/matrix/cholesky.h"

namespace quorix::controller {

SquareMatrix SquareMatrix::identity(std::size_t n) {
    SquareMatrix m(n);
    for (std::size_t i = 0; i < n; ++i) m(i, i) = 1;
    return m;
}

SquareMatrix SquareMatrix::fromRows(const std::vector<std::vector<double>>& rows) {
    SquareMatrix m(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != rows.size()) throw std::invalid_argument("matrix rows must be as long as the matrix is high");
        for (std::size_t j = 0; j < rows.size(); ++j) m(i, j) = rows[i][j];
    }
    return m;
}

bool luDecompose(const SquareMatrix& a, LUFactors& out) {
    const std::size_t n = a.size();
    SquareMatrix m = a;
    std::vector<double> scale(n);
    std::vector<std::size_t> pivots(n);
    double sign = 1;
    for (std::size_t i = 0; i < n; ++i) {
        double big = 0;
        for (std::size_t j = 0; j < n; ++j) big = std::max(big, std::fabs(m(i, j)));
        if (big == 0) return false;
        scale[i] = 1 / big;
    }
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            double sum = m(i, j);
            for (std::size_t k = 0; k < i; ++k) sum -= m(i, k) * m(k, j);
            m(i, j) = sum;
        }
        double big = 0;
        std::size_t imax = j;
        for (std::size_t i = j; i < n; ++i) {
            double sum = m(i, j);
            for (std::size_t k = 0; k < j; ++k) sum -= m(i, k) * m(k, j);
            m(i, j) = sum;
            if (const double dum = scale[i] * std::fabs(sum); dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (std::size_t k = 0; k < n; ++k) std::swap(m(imax, k), m(j, k));
            sign = -sign;
            scale[imax] = scale[j];
        }
        pivots[j] = imax;
        if (m(j, j) == 0) return false;
        const double inv = 1 / m(j, j);
        for (std::size_t i = j + 1; i < n; ++i) m(i, j) *= inv;
    }
    out = {std::move(m), std::move(pivots), sign};
    return true;
}

void luSolve(const LUFactors& f, std::vector<double>& b) {
    const std::size_t n = f.lu.size();
    std::size_t first = n;  // the first non-zero element of b, once found
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t ip = f.pivots[i];
        double sum = b[ip];
        b[ip] = b[i];
        if (first < n) {
            for (std::size_t j = first; j < i; ++j) sum -= f.lu(i, j) * b[j];
        } else if (sum != 0) {
            first = i;
        }
        b[i] = sum;
    }
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t j = i + 1; j < n; ++j) sum -= f.lu(i, j) * b[j];
        b[i] = sum / f.lu(i, i);
    }
}

bool invert(SquareMatrix& a) {
    LUFactors f;
    if (!luDecompose(a, f)) return false;
    const std::size_t n = a.size();
    SquareMatrix inv(n);
    std::vector<double> col(n);
    for (std::size_t j = 0; j < n; ++j) {
        std::fill(col.begin(), col.end(), 0.0);
        col[j] = 1;
        luSolve(f, col);
        for (std::size_t i = 0; i < n; ++i) inv(i, j) = col[i];
    }
    a = std::move(inv);
    return true;
}

bool cholesky(SquareMatrix& a) {
    const std::size_t n = a.size();
    std::vector<double> diag(n);
    // The add-in's factorisation: a matrix the controller passes is one the
    // add-in's correlated sampling accepts.
    if (!shared::cholesky(a.elements(), static_cast<std::int32_t>(n), diag)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        a(i, i) = diag[i];
        for (std::size_t j = i + 1; j < n; ++j) a(i, j) = 0;
    }
    return true;
}

namespace {

void rotate(SquareMatrix& a, double s, double tau, std::size_t i, std::size_t j, std::size_t k, std::size_t l) {
    const double g = a(i, j), h = a(k, l);
    a(i, j) = g - s * (h + g * tau);
    a(k, l) = h + s * (g - h * tau);
}

}  // namespace

Eigen jacobiEigen(SquareMatrix& a) {
    const std::size_t n = a.size();
    Eigen e {std::vector<double>(n), SquareMatrix::identity(n), 0};
    auto& d = e.values;
    auto& v = e.vectors;
    std::vector<double> b(n), z(n, 0.0);
    for (std::size_t p = 0; p < n; ++p) b[p] = d[p] = a(p, p);
    const double nn = static_cast<double>(n) * static_cast<double>(n);
    for (int sweep = 1; sweep <= 50; ++sweep) {
        double sm = 0;
        for (std::size_t p = 0; p + 1 < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) sm += std::fabs(a(p, q));
        if (sm == 0) return e;
        const double threshold = sweep < 5 ? 0.2 * sm / nn : 0;
        for (std::size_t p = 0; p + 1 < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                const double g = 100 * std::fabs(a(p, q));
                if (sweep > 5 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a(p, q) = 0;
                } else if (std::fabs(a(p, q)) > threshold) {
                    double h = d[q] - d[p];
                    double t;
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a(p, q) / h;
                    } else {
                        const double theta = 0.5 * h / a(p, q);
                        t = 1 / (std::fabs(theta) + std::sqrt(1 + theta * theta));
                        if (theta < 0) t = -t;
                    }
                    const double c = 1 / std::sqrt(1 + t * t), s = t * c, tau = s / (1 + c);
                    h = t * a(p, q);
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a(p, q) = 0;
                    for (std::size_t j = 0; j < p; ++j) rotate(a, s, tau, j, p, j, q);
                    for (std::size_t j = p + 1; j < q; ++j) rotate(a, s, tau, p, j, j, q);
                    for (std::size_t j = q + 1; j < n; ++j) rotate(a, s, tau, p, j, q, j);
                    for (std::size_t j = 0; j < n; ++j) rotate(v, s, tau, j, p, j, q);
                    ++e.rotations;
                }
            }
        }
        for (std::size_t p = 0; p < n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0;
        }
    }
    return e;
}

}  // namespace quorix::controller
