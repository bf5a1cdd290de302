#pragma once
// Exponential smoothing with additive error, trend and seasonality (AAA,
// the Holt-Winters additive method) on a series of equally spaced points:
// the recursion, the fit of its smoothing parameters, the detection of a
// season length, and forecasts with prediction intervals. The FORECAST.ETS
// functions (forecast_ets.cpp) build on it.
#include <span>
#include <vector>

namespace quorix::sheet::ets {

// The smoothing parameters, each in [0, 1]:
//   level   l_t = α (y_t − s_{t−m}) + (1 − α)(l_{t−1} + b_{t−1})
//   trend   b_t = β (l_t − l_{t−1}) + (1 − β) b_{t−1}
//   season  s_t = γ (y_t − l_t) + (1 − γ) s_{t−m}
// Without seasonality (m = 1) the seasonal terms are 0 and γ is unused.
struct Params {
    double alpha = 0, beta = 0, gamma = 0;
};

// The states after the last point and the one-step errors of the fit.
struct Run {
    double level = 0, trend = 0;
    std::vector<double> season;  // season[t mod m]: the latest seasonal term of each position
    std::vector<double> fitted;  // one-step forecasts of points m+1 .. n (index t−m−1)
    double sse = 0;              // Σ (y_t − fitted_t)²
};

// The states start from the first two cycles: trend the difference of their
// means over m, level the first cycle's mean carried to its last point,
// seasonal terms the first cycle's deviations from that line. The recursion
// then runs over points m+1 .. n. Needs y.size() >= 2m and m >= 1.
Run smooth(std::span<const double> y, int m, const Params& p);

// Parameters minimising the in-sample squared one-step error: the best
// point of a grid (0.05, 0.2, ..., 0.95 on each axis), refined by
// Nelder-Mead within [0, 1]. Deterministic. γ stays 0 when m = 1.
Params fit(std::span<const double> y, int m);

// The season length: the lag k in 2 .. n/2 (at most maxPeriod) with the
// largest autocorrelation of the series less its least-squares line, among
// the lags where that autocorrelation has a local maximum and exceeds both
// 0.3 and 2/√n; 1 when there is none (no seasonality).
int detectSeasonality(std::span<const double> y, int maxPeriod);

// The forecast h steps (h >= 0, possibly fractional) after the last point:
// level + h·trend + the seasonal term of the nearest whole step's position.
double forecast(const Run& r, int m, size_t n, double h);

// Half the width of the prediction interval at `confidence` (0..1) for a
// forecast h steps ahead, with σ² = sse / (number of fitted points):
// z·σ·√(1 + Σ_{j=1}^{k−1} c_j²), k = max(1, round(h)),
// c_j = α + αβ·j + γ(1 − α)·[j a multiple of m] (the AAA error terms).
double intervalHalfWidth(const Run& r, const Params& p, int m, double h, double confidence);

}  // namespace quorix::sheet::ets
