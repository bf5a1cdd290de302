// Statistical: the tests of hypotheses, CHISQ.TEST, F.TEST, T.TEST and
// Z.TEST, each giving the probability of its statistic.
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

namespace bm = boost::math;
using Args = std::span<Value>;

struct Sample {
    double n = 0, mean = 0, ss = 0;  // count, mean, sum of squared deviations
    double variance() const { return ss / (n - 1); }
};

Sample sampleOf(const std::vector<double>& xs) {
    Sample s;
    s.n = double(xs.size());
    if (xs.empty()) return s;
    s.mean = std::accumulate(xs.begin(), xs.end(), 0.0) / s.n;
    for (double x : xs) s.ss += (x - s.mean) * (x - s.mean);
    return s;
}

bool numbersOf(CallContext& ctx, Value& v, std::vector<double>& xs, Value& e) {
    if (auto ec = collectNumbers(ctx, std::span<Value>(&v, 1), xs); ec != ErrorCode::None) {
        e = err(ec);
        return false;
    }
    return true;
}

// The cells of two arrays position by position, both required numbers
// (other pairs are left out); #N/A when the sizes differ.
bool numberPairs(CallContext& ctx, const Value& a, const Value& b, std::vector<double>& x, std::vector<double>& y,
                 bool sameShape, Value& e) {
    if (a.isError()) { e = a; return false; }
    if (b.isError()) { e = b; return false; }
    Grid ga = gridOf(ctx, a), gb = gridOf(ctx, b);
    const bool fits = sameShape ? ga.rows == gb.rows && ga.cols == gb.cols : ga.size() == gb.size();
    if (!fits) { e = err(ErrorCode::NA); return false; }
    bool ok = true;
    forEachUsedPosition(ga, gb, [&](int64_t i) {
        const Value& u = ga.at(int32_t(i / ga.cols), int32_t(i % ga.cols));
        const Value& v = gb.at(int32_t(i / gb.cols), int32_t(i % gb.cols));
        if (u.isError() || v.isError()) {
            e = u.isError() ? u : v;
            return ok = false;
        }
        if (u.isNumber() && v.isNumber()) {
            x.push_back(u.num());
            y.push_back(v.num());
        }
        return true;
    });
    return ok;
}

// CHISQ.TEST(actual, expected): degrees of freedom (rows-1)(cols-1), or
// count-1 for a single row or column.
Value chisqTest(CallContext& ctx, Args a) {
    std::vector<double> actual, expected;
    Value e;
    if (!numberPairs(ctx, a[0], a[1], actual, expected, true, e)) return e;
    Grid g = gridOf(ctx, a[0]);
    const double df = g.rows > 1 && g.cols > 1 ? double(g.rows - 1) * (g.cols - 1) : double(g.size() - 1);
    if (df < 1) return err(ErrorCode::NA);
    double chi = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (expected[i] == 0) return err(ErrorCode::Div0);
        if (expected[i] < 0) return err(ErrorCode::Num);
        chi += (actual[i] - expected[i]) * (actual[i] - expected[i]) / expected[i];
    }
    return num(bm::cdf(bm::complement(bm::chi_squared(df), chi)));
}

// F.TEST(array1, array2): two-tailed probability of the ratio of variances.
Value fTest(CallContext& ctx, Args a) {
    std::vector<double> x, y;
    Value e;
    if (!numbersOf(ctx, a[0], x, e) || !numbersOf(ctx, a[1], y, e)) return e;
    const Sample s1 = sampleOf(x), s2 = sampleOf(y);
    if (s1.n < 2 || s2.n < 2 || s1.ss == 0 || s2.ss == 0) return err(ErrorCode::Div0);
    bm::fisher_f d(s1.n - 1, s2.n - 1);
    const double f = s1.variance() / s2.variance();
    const double lower = bm::cdf(d, f), upper = bm::cdf(bm::complement(d, f));
    return num(std::min(1.0, 2 * std::min(lower, upper)));
}

// T.TEST(array1, array2, tails, type): type 1 paired, 2 equal variances,
// 3 unequal variances (Welch, fractional degrees of freedom).
Value tTest(CallContext& ctx, Args a) {
    double tailsD, typeD;
    Value e;
    if (!numberArg(ctx, a[2], tailsD, e) || !numberArg(ctx, a[3], typeD, e)) return e;
    const int tails = int(std::trunc(tailsD)), type = int(std::trunc(typeD));
    if ((tails != 1 && tails != 2) || type < 1 || type > 3) return err(ErrorCode::Num);
    double t, df;
    if (type == 1) {
        std::vector<double> x, y;
        if (!numberPairs(ctx, a[0], a[1], x, y, false, e)) return e;
        for (size_t i = 0; i < x.size(); ++i) x[i] -= y[i];
        const Sample d = sampleOf(x);
        if (d.n < 2 || d.ss == 0) return err(ErrorCode::Div0);
        t = d.mean / std::sqrt(d.variance() / d.n);
        df = d.n - 1;
    } else {
        std::vector<double> x, y;
        if (!numbersOf(ctx, a[0], x, e) || !numbersOf(ctx, a[1], y, e)) return e;
        const Sample s1 = sampleOf(x), s2 = sampleOf(y);
        if (s1.n < 2 || s2.n < 2) return err(ErrorCode::Div0);
        double se2;
        if (type == 2) {
            df = s1.n + s2.n - 2;
            se2 = (s1.ss + s2.ss) / df * (1 / s1.n + 1 / s2.n);
        } else {
            const double a1 = s1.variance() / s1.n, a2 = s2.variance() / s2.n;
            se2 = a1 + a2;
            df = se2 * se2 / (a1 * a1 / (s1.n - 1) + a2 * a2 / (s2.n - 1));
        }
        if (se2 == 0) return err(ErrorCode::Div0);
        t = (s1.mean - s2.mean) / std::sqrt(se2);
    }
    return num(tails * bm::cdf(bm::complement(bm::students_t(df), std::fabs(t))));
}

// Z.TEST(array, x, [sigma]): one-tailed probability of a mean at least as
// large as the array's; sigma defaults to the sample standard deviation.
Value zTest(CallContext& ctx, Args a) {
    std::vector<double> xs;
    Value e;
    double x;
    if (!numbersOf(ctx, a[0], xs, e) || !numberArg(ctx, a[1], x, e)) return e;
    const Sample s = sampleOf(xs);
    if (s.n == 0) return err(ErrorCode::NA);
    double sigma;
    if (a.size() > 2 && !a[2].isMissing()) {
        if (!numberArg(ctx, a[2], sigma, e)) return e;
        if (sigma <= 0) return err(ErrorCode::Num);
    } else {
        if (s.n < 2 || s.ss == 0) return err(ErrorCode::Div0);
        sigma = std::sqrt(s.variance());
    }
    return num(bm::cdf(bm::complement(bm::normal(), (s.mean - x) / (sigma / std::sqrt(s.n)))));
}

const FunctionInfo kHypothesisTests[] = {
    {"CHISQ.TEST", chisqTest, 2, 2, kArrayArgs},
    {"F.TEST", fTest, 2, 2, kArrayArgs},
    {"T.TEST", tTest, 4, 4, kArrayArgs},
    {"Z.TEST", zTest, 2, 3, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> hypothesisTestFunctions() { return kHypothesisTests; }

}  // namespace quorix::sheet::fn
