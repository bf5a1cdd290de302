#include "sheethost/functions/ets_model.h"

#include <algorithm>
#include <array>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <numeric>

namespace quorix::sheet::ets {

Run smooth(std::span<const double> y, int m, const Params& p) {
    const size_t n = y.size(), mm = size_t(m);
    const double mean1 = std::accumulate(y.begin(), y.begin() + m, 0.0) / m;
    const double mean2 = std::accumulate(y.begin() + m, y.begin() + 2 * m, 0.0) / m;
    Run r;
    r.trend = (mean2 - mean1) / m;
    r.level = mean1 + r.trend * (m - 1) / 2.0;
    r.season.assign(mm, 0.0);
    if (m > 1)
        for (size_t i = 1; i <= mm; ++i) r.season[i % mm] = y[i - 1] - (mean1 + r.trend * (double(i) - (m + 1) / 2.0));
    const double a = p.alpha, b = p.beta, g = m > 1 ? p.gamma : 0.0;
    r.fitted.reserve(n - mm);
    for (size_t t = mm + 1; t <= n; ++t) {
        const double yt = y[t - 1], sPrev = r.season[t % mm];
        const double f = r.level + r.trend + sPrev;
        r.fitted.push_back(f);
        r.sse += (yt - f) * (yt - f);
        const double level = a * (yt - sPrev) + (1 - a) * (r.level + r.trend);
        r.trend = b * (level - r.level) + (1 - b) * r.trend;
        if (m > 1) r.season[t % mm] = g * (yt - level) + (1 - g) * sPrev;
        r.level = level;
    }
    return r;
}

namespace {

// Nelder-Mead over [0, 1]^dims (points outside are clamped before they are
// evaluated), from `start` with steps of 0.1 along each axis.
template <class F>
std::array<double, 3> nelderMead(F&& f, std::array<double, 3> start, int dims) {
    using Point = std::array<double, 3>;
    auto clamp = [&](Point x) {
        for (int i = 0; i < dims; ++i) x[size_t(i)] = std::clamp(x[size_t(i)], 0.0, 1.0);
        return x;
    };
    std::vector<Point> pts(size_t(dims) + 1, start);
    std::vector<double> val(size_t(dims) + 1);
    for (int i = 0; i < dims; ++i) {
        double& c = pts[size_t(i) + 1][size_t(i)];
        c = c + 0.1 <= 1 ? c + 0.1 : c - 0.1;
    }
    for (size_t i = 0; i < pts.size(); ++i) val[i] = f(pts[i]);
    std::vector<size_t> order(pts.size());
    for (int iter = 0; iter < 400; ++iter) {
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return val[x] < val[y]; });
        const size_t best = order.front(), worst = order.back(), second = order[order.size() - 2];
        double size = 0;
        for (const Point& q : pts)
            for (int i = 0; i < dims; ++i) size = std::max(size, std::fabs(q[size_t(i)] - pts[best][size_t(i)]));
        if (size < 1e-7 || val[worst] - val[best] <= 1e-13 * (1 + std::fabs(val[best]))) break;
        Point centre{};
        for (size_t k = 0; k < pts.size(); ++k)
            if (k != worst)
                for (int i = 0; i < dims; ++i) centre[size_t(i)] += pts[k][size_t(i)] / dims;
        auto along = [&](double t) {
            Point q = centre;
            for (int i = 0; i < dims; ++i) q[size_t(i)] += t * (pts[worst][size_t(i)] - centre[size_t(i)]);
            return clamp(q);
        };
        Point refl = along(-1);
        double fr = f(refl);
        if (fr < val[best]) {
            Point exp = along(-2);
            double fe = f(exp);
            if (fe < fr) pts[worst] = exp, val[worst] = fe;
            else pts[worst] = refl, val[worst] = fr;
        } else if (fr < val[second]) {
            pts[worst] = refl, val[worst] = fr;
        } else {
            Point con = fr < val[worst] ? along(-0.5) : along(0.5);
            double fc = f(con);
            if (fc < std::min(fr, val[worst])) {
                pts[worst] = con, val[worst] = fc;
            } else {  // shrink towards the best point
                for (size_t k = 0; k < pts.size(); ++k) {
                    if (k == best) continue;
                    for (int i = 0; i < dims; ++i) pts[k][size_t(i)] = (pts[k][size_t(i)] + pts[best][size_t(i)]) / 2;
                    val[k] = f(pts[k]);
                }
            }
        }
    }
    size_t best = 0;
    for (size_t k = 1; k < pts.size(); ++k)
        if (val[k] < val[best]) best = k;
    return pts[best];
}

}  // namespace

Params fit(std::span<const double> y, int m) {
    const int dims = m > 1 ? 3 : 2;
    auto sse = [&](const std::array<double, 3>& x) { return smooth(y, m, {x[0], x[1], dims == 3 ? x[2] : 0.0}).sse; };
    constexpr double kGrid[] = {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95};
    std::array<double, 3> best{kGrid[0], kGrid[0], dims == 3 ? kGrid[0] : 0.0};
    double bestSse = sse(best);
    for (double a : kGrid)
        for (double b : kGrid)
            for (double g : kGrid) {
                if (dims == 2 && g != kGrid[0]) break;
                const std::array<double, 3> x{a, b, dims == 3 ? g : 0.0};
                const double v = sse(x);
                if (v < bestSse) best = x, bestSse = v;
            }
    const auto x = nelderMead(sse, best, dims);
    return sse(x) <= bestSse ? Params{x[0], x[1], dims == 3 ? x[2] : 0.0} : Params{best[0], best[1], best[2]};
}

int detectSeasonality(std::span<const double> y, int maxPeriod) {
    const size_t n = y.size();
    if (n < 4) return 1;
    // The series less its least-squares line.
    const double tMean = (double(n) - 1) / 2, yMean = std::accumulate(y.begin(), y.end(), 0.0) / double(n);
    double sty = 0, stt = 0, syy = 0;
    for (size_t t = 0; t < n; ++t) {
        sty += (double(t) - tMean) * (y[t] - yMean);
        stt += (double(t) - tMean) * (double(t) - tMean);
        syy += (y[t] - yMean) * (y[t] - yMean);
    }
    const double slope = sty / stt;
    std::vector<double> d(n);
    double var = 0;
    for (size_t t = 0; t < n; ++t) {
        d[t] = y[t] - yMean - slope * (double(t) - tMean);
        var += d[t] * d[t];
    }
    if (var <= 1e-18 * syy || var == 0) return 1;  // a straight line: nothing periodic
    const size_t maxLag = std::min(n / 2, size_t(std::max(maxPeriod, 1)));
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t k = 1; k <= maxLag + 1 && k < n; ++k) {
        double s = 0;
        for (size_t t = 0; t + k < n; ++t) s += d[t] * d[t + k];
        r[k] = s / var;
    }
    int best = 1;
    double bestR = std::max(0.3, 2 / std::sqrt(double(n)));
    for (size_t k = 2; k <= maxLag; ++k)
        if (r[k] > r[k - 1] && r[k] >= r[k + 1] && r[k] > bestR) {
            best = int(k);
            bestR = r[k];
        }
    return best;
}

double forecast(const Run& r, int m, size_t n, double h) {
    const double position = std::fmod(double(n) + std::round(h), double(m));
    return r.level + h * r.trend + r.season[size_t(position)];
}

double intervalHalfWidth(const Run& r, const Params& p, int m, double h, double confidence) {
    const double sigma2 = r.fitted.empty() ? 0.0 : r.sse / double(r.fitted.size());
    // Σ_{j=1}^{K} c_j² in closed form (far horizons cost no more than near ones).
    const double K = std::max(1.0, std::round(h)) - 1;
    const double A = p.alpha, B = p.alpha * p.beta, G = m > 1 ? p.gamma * (1 - p.alpha) : 0.0;
    double sum = 1 + K * A * A + 2 * A * B * K * (K + 1) / 2 + B * B * K * (K + 1) * (2 * K + 1) / 6;
    if (m > 1) {
        const double Q = std::floor(K / m);
        sum += Q * (2 * G * A + G * G) + 2 * G * B * m * Q * (Q + 1) / 2;
    }
    const double z = boost::math::quantile(boost::math::normal(), (1 + confidence) / 2);
    return z * std::sqrt(sigma2 * sum);
}

}  // namespace quorix::sheet::ets
