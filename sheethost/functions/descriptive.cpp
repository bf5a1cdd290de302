// Statistical: the descriptive statistics beside the common ones of
// statistics.cpp: AVEDEV, VARA, VARPA, STDEVPA, SKEW.P, TRIMMEAN,
// STANDARDIZE, MODE.MULT, FREQUENCY, PERCENTRANK.INC/.EXC and PROB.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

double mean(const std::vector<double>& xs) { return std::accumulate(xs.begin(), xs.end(), 0.0) / double(xs.size()); }

double squaredDeviations(const std::vector<double>& xs) {
    const double m = mean(xs);
    double s = 0;
    for (double x : xs) s += (x - m) * (x - m);
    return s;
}

bool numbers(CallContext& ctx, Args a, std::vector<double>& xs, Value& e) {
    if (auto ec = collectNumbers(ctx, a, xs); ec != ErrorCode::None) {
        e = err(ec);
        return false;
    }
    return true;
}

Value avedev(CallContext& ctx, Args a) {
    std::vector<double> xs;
    Value e;
    if (!numbers(ctx, a, xs, e)) return e;
    if (xs.empty()) return err(ErrorCode::Num);
    const double m = mean(xs);
    double s = 0;
    for (double x : xs) s += std::fabs(x - m);
    return num(s / double(xs.size()));
}

// VARA, VARPA, STDEVPA: texts and FALSE in ranges count 0, TRUE 1.
template <bool Sample, bool Sqrt>
Value dispersionA(CallContext& ctx, Args a) {
    std::vector<double> xs;
    if (auto ec = collectNumbersA(ctx, a, xs); ec != ErrorCode::None) return err(ec);
    const size_t n = xs.size();
    if (n < (Sample ? 2u : 1u)) return err(ErrorCode::Div0);
    const double v = squaredDeviations(xs) / double(Sample ? n - 1 : n);
    return num(Sqrt ? std::sqrt(v) : v);
}

Value skewP(CallContext& ctx, Args a) {
    std::vector<double> xs;
    Value e;
    if (!numbers(ctx, a, xs, e)) return e;
    if (xs.empty()) return err(ErrorCode::Div0);
    const double n = double(xs.size()), m = mean(xs), sd = std::sqrt(squaredDeviations(xs) / n);
    if (sd == 0) return err(ErrorCode::Div0);
    double s3 = 0;
    for (double x : xs) s3 += std::pow((x - m) / sd, 3);
    return num(s3 / n);
}

Value trimmean(CallContext& ctx, Args a) {
    std::vector<double> xs;
    Value e;
    double p;
    if (!numbers(ctx, a.subspan(0, 1), xs, e) || !numberArg(ctx, a[1], p, e)) return e;
    if (xs.empty() || p < 0 || p >= 1) return err(ErrorCode::Num);
    // Trims the same whole number of points from each end, rounding down.
    const size_t each = size_t(std::floor(double(xs.size()) * p / 2));
    std::sort(xs.begin(), xs.end());
    const std::vector<double> kept(xs.begin() + ptrdiff_t(each), xs.end() - ptrdiff_t(each));
    return num(mean(kept));
}

Value standardize(CallContext& ctx, Args a) {
    double x, m, sd;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !numberArg(ctx, a[1], m, e) || !numberArg(ctx, a[2], sd, e)) return e;
    return sd <= 0 ? err(ErrorCode::Num) : num((x - m) / sd);
}

// Every most frequent value, in the order of first appearance, as a column.
Value modeMult(CallContext& ctx, Args a) {
    std::vector<double> xs;
    Value e;
    if (!numbers(ctx, a, xs, e)) return e;
    std::vector<double> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    size_t best = 0;
    for (size_t i = 0, j; i < sorted.size(); i = j) {
        for (j = i; j < sorted.size() && sorted[j] == sorted[i]; ++j) {}
        best = std::max(best, j - i);
    }
    if (best < 2) return err(ErrorCode::NA);
    std::vector<double> modes;
    for (double x : xs) {
        auto range = std::equal_range(sorted.begin(), sorted.end(), x);
        if (size_t(range.second - range.first) == best && std::find(modes.begin(), modes.end(), x) == modes.end())
            modes.push_back(x);
    }
    auto m = std::make_shared<Matrix>(int32_t(modes.size()), 1);
    for (size_t i = 0; i < modes.size(); ++i) m->cells[i] = num(modes[i]);
    return Value::array(std::move(m));
}

// FREQUENCY(data, bins): a column of one count per bin (the data at most
// that bin and above the next smaller one) and one for the data above every
// bin. Bins keep the order they are given in.
Value frequency(CallContext& ctx, Args a) {
    std::vector<double> data, bins;
    Value e;
    if (!numbers(ctx, a.subspan(0, 1), data, e) || !numbers(ctx, a.subspan(1, 1), bins, e)) return e;
    std::vector<size_t> order(bins.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return bins[i] < bins[j]; });
    std::sort(data.begin(), data.end());
    std::vector<double> counts(bins.size() + 1, 0.0);
    size_t taken = 0;
    for (size_t i : order) {
        const size_t upTo = size_t(std::upper_bound(data.begin(), data.end(), bins[i]) - data.begin());
        counts[i] = double(upTo - std::min(upTo, taken));
        taken = std::max(taken, upTo);
    }
    counts.back() = double(data.size() - taken);
    auto m = std::make_shared<Matrix>(int32_t(counts.size()), 1);
    for (size_t i = 0; i < counts.size(); ++i) m->cells[i] = num(counts[i]);
    return Value::array(std::move(m));
}

// PERCENTRANK.INC / .EXC(array, x, [significance]): the rank of x, linear
// between the data around it, truncated to `significance` digits.
template <bool Exclusive>
Value percentRank(CallContext& ctx, Args a) {
    std::vector<double> xs;
    Value e;
    double x, sig;
    if (!numbers(ctx, a.subspan(0, 1), xs, e) || !numberArg(ctx, a[1], x, e) || !optNumberArg(ctx, a, 2, 3, sig, e))
        return e;
    sig = std::trunc(sig);
    if (xs.empty() || sig < 1) return err(ErrorCode::Num);
    std::sort(xs.begin(), xs.end());
    if (x < xs.front() || x > xs.back()) return err(ErrorCode::NA);
    const double n = double(xs.size());
    auto rankAt = [&](double below) { return Exclusive ? (below + 1) / (n + 1) : (n == 1 ? 1.0 : below / (n - 1)); };
    const size_t below = size_t(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
    double r;
    if (xs[below] == x) {
        r = rankAt(double(below));
    } else {
        const double lo = xs[below - 1], hi = xs[below];
        r = rankAt(double(below - 1)) + (x - lo) / (hi - lo) * (rankAt(double(below)) - rankAt(double(below - 1)));
    }
    const double scale = std::pow(10.0, sig);
    return num(std::floor(r * scale + 1e-7) / scale);
}

// PROB(x_range, prob_range, lower, [upper]).
Value prob(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    if (a[1].isError()) return a[1];
    double lo, hi;
    Value e;
    if (!numberArg(ctx, a[2], lo, e) || !optNumberArg(ctx, a, 3, lo, hi, e)) return e;
    Grid gx = gridOf(ctx, a[0]), gp = gridOf(ctx, a[1]);
    if (gx.size() != gp.size()) return err(ErrorCode::NA);
    double total = 0, inside = 0;
    Value error;
    forEachUsedPosition(gx, gp, [&](int64_t i) {
        const Value& v = gx.at(int32_t(i / gx.cols), int32_t(i % gx.cols));
        const Value& p = gp.at(int32_t(i / gp.cols), int32_t(i % gp.cols));
        if (v.isError() || p.isError()) error = v.isError() ? v : p;
        else if (p.isNumber() && v.isNumber() && (p.num() <= 0 || p.num() > 1)) error = err(ErrorCode::Num);
        if (error.isError()) return false;
        if (!p.isNumber() || !v.isNumber()) return true;
        total += p.num();
        if (v.num() >= lo && v.num() <= hi) inside += p.num();
        return true;
    });
    if (error.isError()) return error;
    if (std::fabs(total - 1) > 1e-9) return err(ErrorCode::Num);
    return num(inside);
}

const FunctionInfo kDescriptive[] = {
    {"AVEDEV", avedev, 1, kManyArgs, kMultiArea},
    {"VARA", dispersionA<true, false>, 1, kManyArgs, kMultiArea},
    {"VARPA", dispersionA<false, false>, 1, kManyArgs, kMultiArea},
    {"STDEVPA", dispersionA<false, true>, 1, kManyArgs, kMultiArea},
    {"SKEW.P", skewP, 1, kManyArgs, kMultiArea},
    {"TRIMMEAN", trimmean, 2, 2, kArrayArgs},
    {"STANDARDIZE", standardize, 3, 3, kLifted},
    {"MODE.MULT", modeMult, 1, kManyArgs, kMultiArea},
    {"FREQUENCY", frequency, 2, 2, kArrayArgs},
    {"PERCENTRANK.INC", percentRank<false>, 2, 3, kArrayArgs},
    {"PERCENTRANK.EXC", percentRank<true>, 2, 3, kArrayArgs},
    {"PROB", prob, 3, 4, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> descriptiveFunctions() { return kDescriptive; }

}  // namespace quorix::sheet::fn
