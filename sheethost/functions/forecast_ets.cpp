// FORECAST.ETS, FORECAST.ETS.CONFINT, FORECAST.ETS.SEASONALITY and
// FORECAST.ETS.STAT: the values on their timeline become a series of equally
// spaced points (sorted, duplicates aggregated, gaps completed), and the AAA
// exponential smoothing model of functions/ets_model.h is fitted to it.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "sheethost/functions/args.h"
#include "sheethost/functions/ets_model.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

constexpr int kMaxSeasonality = 8760;   // hours in a year
constexpr double kMaxMissingShare = 0.3;

// The series on its timeline: y at t0, t0 + step, ...
struct Series {
    std::vector<double> y;
    double last = 0, step = 0;
};

// Every cell of a range or array as a number: an error is the answer, any
// other value (text, an empty cell) #VALUE!. An empty cell ends the walk, so
// a range however large costs only its stored cells.
bool numbersOf(const CallContext& ctx, const Value& v, std::vector<double>& out, Value& e) {
    const Grid g = gridOf(ctx, v);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const Value& x = g.at(r, c);
            if (x.isError()) { e = x; return false; }
            if (!x.isNumber()) { e = err(ErrorCode::Value); return false; }
            out.push_back(x.num());
        }
    return true;
}

double aggregate(std::vector<double>& xs, int how) {
    switch (how) {
    case 2: case 3: return double(xs.size());  // COUNT, COUNTA: every value is a number
    case 4: return *std::max_element(xs.begin(), xs.end());
    case 5: {
        std::sort(xs.begin(), xs.end());
        const size_t k = xs.size() / 2;
        return xs.size() % 2 ? xs[k] : (xs[k - 1] + xs[k]) / 2;
    }
    case 6: return *std::min_element(xs.begin(), xs.end());
    case 7: return std::accumulate(xs.begin(), xs.end(), 0.0);
    default: return std::accumulate(xs.begin(), xs.end(), 0.0) / double(xs.size());
    }
}

// An optional whole-number option (truncated) in [lo, hi]; #NUM! outside.
bool optionArg(const CallContext& ctx, Args a, size_t i, int def, int lo, int hi, int& out, Value& e) {
    double x;
    if (!optNumberArg(ctx, a, i, def, x, e)) return false;
    x = std::trunc(x);
    if (!(x >= lo && x <= hi)) { e = err(ErrorCode::Num); return false; }
    out = int(x);
    return true;
}

// values and timeline (same number of cells, #N/A otherwise) as a series
// with a constant step: the smallest gap between sorted distinct times, of
// which every gap must be a whole multiple (#NUM! otherwise); at most 30%
// of the points may be missing, completed by linear interpolation between
// their neighbours (completion 1) or as zeros (0).
bool seriesOf(const CallContext& ctx, const Value& values, const Value& timeline, int completion, int aggregation,
              Series& s, Value& e) {
    if (values.isError()) { e = values; return false; }
    if (timeline.isError()) { e = timeline; return false; }
    if (values.isAreas() || timeline.isAreas()) { e = err(ErrorCode::Value); return false; }
    if (gridOf(ctx, values).size() != gridOf(ctx, timeline).size()) { e = err(ErrorCode::NA); return false; }
    std::vector<double> v, t;
    if (!numbersOf(ctx, values, v, e) || !numbersOf(ctx, timeline, t, e)) return false;
    std::vector<size_t> order(t.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return t[i] < t[j]; });
    std::vector<double> times, ys;
    for (size_t k = 0; k < order.size();) {
        std::vector<double> same;
        const double at = t[order[k]];
        for (; k < order.size() && t[order[k]] == at; ++k) same.push_back(v[order[k]]);
        times.push_back(at);
        ys.push_back(aggregate(same, aggregation));
    }
    if (times.size() < 2) { e = err(ErrorCode::Num); return false; }
    double step = times[1] - times[0];
    for (size_t i = 2; i < times.size(); ++i) step = std::min(step, times[i] - times[i - 1]);
    std::vector<long long> slot(times.size(), 0);
    for (size_t i = 1; i < times.size(); ++i) {
        const double q = (times[i] - times[0]) / step;
        if (!std::isfinite(q) || std::fabs(q - std::round(q)) > 1e-6 * std::max(1.0, q)) { e = err(ErrorCode::Num); return false; }
        slot[i] = std::llround(q);
    }
    const double points = double(slot.back()) + 1;
    if (points - double(times.size()) > kMaxMissingShare * points) { e = err(ErrorCode::Num); return false; }
    s.y.assign(size_t(points), 0.0);
    for (size_t i = 0; i < times.size(); ++i) {
        s.y[size_t(slot[i])] = ys[i];
        if (completion == 1 && i > 0)
            for (long long k = slot[i - 1] + 1; k < slot[i]; ++k) {
                const double w = double(k - slot[i - 1]) / double(slot[i] - slot[i - 1]);
                s.y[size_t(k)] = ys[i - 1] + w * (ys[i] - ys[i - 1]);
            }
    }
    s.last = times.back();
    s.step = step;
    return true;
}

// The season length from the seasonality argument: 0 none, 1 detected, n
// given (at most 8760; two whole cycles of data needed, #NUM! otherwise).
bool seasonOf(const Series& s, int seasonality, int& m, Value& e) {
    m = seasonality == 0 ? 1 : seasonality == 1 ? ets::detectSeasonality(s.y, kMaxSeasonality) : seasonality;
    if (s.y.size() < size_t(2 * m)) { e = err(ErrorCode::Num); return false; }
    return true;
}

// The arguments after values and timeline, from `i`: seasonality,
// data_completion, aggregation; then the fitted model.
struct Model {
    Series s;
    int m = 1;
    ets::Params p;
    ets::Run run;
};
bool modelOf(const CallContext& ctx, Args a, size_t values, size_t i, Model& md, Value& e) {
    int seasonality, completion, aggregation;
    if (!optionArg(ctx, a, i, 1, 0, kMaxSeasonality, seasonality, e) || !optionArg(ctx, a, i + 1, 1, 0, 1, completion, e) ||
        !optionArg(ctx, a, i + 2, 1, 1, 7, aggregation, e))
        return false;
    if (!seriesOf(ctx, a[values], a[values + 1], completion, aggregation, md.s, e) || !seasonOf(md.s, seasonality, md.m, e))
        return false;
    md.p = ets::fit(md.s.y, md.m);
    md.run = ets::smooth(md.s.y, md.m, md.p);
    return true;
}

// The result for each target date (a range or array of them gives an array).
template <class F>
Value perTarget(const CallContext& ctx, const Value& target, const Model& md, F&& f) {
    auto one = [&](const Value& v) {
        double x;
        Value e;
        if (!numberArg(ctx, v, x, e)) return e;
        const double h = (x - md.s.last) / md.s.step;
        if (!(h >= 0) || !std::isfinite(h)) return err(ErrorCode::Num);  // before the end of the timeline
        return num(f(h));
    };
    if (!target.isArray() && !(target.isRef() && !target.ref().single())) return one(target);
    const Grid g = gridOf(ctx, target);
    if (g.size() > kMaxResultCells) return err(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(g.rows, g.cols);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) m->at(r, c) = one(g.at(r, c));
    return matrixValue(std::move(m));
}

// FORECAST.ETS(target_date, values, timeline, [seasonality], [data_completion], [aggregation])
Value forecastEts(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    Model md;
    Value e;
    if (!modelOf(ctx, a, 1, 3, md, e)) return e;
    return perTarget(ctx, a[0], md, [&](double h) { return ets::forecast(md.run, md.m, md.s.y.size(), h); });
}

// FORECAST.ETS.CONFINT(target_date, values, timeline, [confidence_level], [seasonality], ...)
Value forecastEtsConfint(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    double level;
    Value e;
    if (!optNumberArg(ctx, a, 3, 0.95, level, e)) return e;
    if (!(level > 0 && level < 1)) return err(ErrorCode::Num);
    Model md;
    if (!modelOf(ctx, a, 1, 4, md, e)) return e;
    return perTarget(ctx, a[0], md, [&](double h) { return ets::intervalHalfWidth(md.run, md.p, md.m, h, level); });
}

// FORECAST.ETS.SEASONALITY(values, timeline, [data_completion], [aggregation])
Value forecastEtsSeasonality(CallContext& ctx, Args a) {
    int completion, aggregation;
    Value e;
    if (!optionArg(ctx, a, 2, 1, 0, 1, completion, e) || !optionArg(ctx, a, 3, 1, 1, 7, aggregation, e)) return e;
    Series s;
    if (!seriesOf(ctx, a[0], a[1], completion, aggregation, s, e)) return e;
    return Value::number(ets::detectSeasonality(s.y, kMaxSeasonality));
}

// FORECAST.ETS.STAT(values, timeline, statistic_type, [seasonality], [data_completion], [aggregation]):
// 1 alpha, 2 beta, 3 gamma (0 without seasonality), 4 MASE, 5 SMAPE, 6 MAE,
// 7 RMSE, 8 the step of the timeline. The errors are those of the one-step
// forecasts of the points after the first season.
Value forecastEtsStat(CallContext& ctx, Args a) {
    if (a[2].isMissing()) return err(ErrorCode::Value);  // the statistic is not optional
    int type;
    Value e;
    if (!optionArg(ctx, a, 2, 1, 1, 8, type, e)) return e;
    Model md;
    if (!modelOf(ctx, a, 0, 3, md, e)) return e;
    const auto& y = md.s.y;
    const auto& f = md.run.fitted;
    const size_t first = size_t(md.m);
    double abs = 0, sq = 0, smape = 0, naive = 0;
    size_t smapeTerms = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const double yt = y[first + i], miss = yt - f[i];
        abs += std::fabs(miss);
        sq += miss * miss;
        if (const double d = (std::fabs(yt) + std::fabs(f[i])) / 2; d > 0) smape += std::fabs(miss) / d, ++smapeTerms;
    }
    for (size_t t = 1; t < y.size(); ++t) naive += std::fabs(y[t] - y[t - 1]);
    const double n = double(f.size()), mae = abs / n;
    switch (type) {
    case 1: return num(md.p.alpha);
    case 2: return num(md.p.beta);
    case 3: return num(md.p.gamma);
    case 4: return naive == 0 ? err(ErrorCode::Div0) : num(mae / (naive / double(y.size() - 1)));
    case 5: return smapeTerms == 0 ? err(ErrorCode::Div0) : num(smape / double(smapeTerms));
    case 6: return num(mae);
    case 7: return num(std::sqrt(sq / n));
    default: return num(md.s.step);
    }
}

const FunctionInfo kForecastEts[] = {
    {"FORECAST.ETS", forecastEts, 3, 6, kArrayArgs},
    {"FORECAST.ETS.CONFINT", forecastEtsConfint, 3, 7, kArrayArgs},
    {"FORECAST.ETS.SEASONALITY", forecastEtsSeasonality, 2, 4, kArrayArgs},
    {"FORECAST.ETS.STAT", forecastEtsStat, 3, 6, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> forecastEtsFunctions() { return kForecastEts; }

}  // namespace quorix::sheet::fn
