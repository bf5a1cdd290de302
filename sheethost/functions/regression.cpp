#include <cmath>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/least_squares.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// Pairs (x, y) of two equally sized ranges where both hold numbers.
bool pairs(CallContext& ctx, const Value& ys, const Value& xs, std::vector<double>& y, std::vector<double>& x, Value& out) {
    if (ys.isError()) { out = ys; return false; }
    if (xs.isError()) { out = xs; return false; }
    Grid gy = gridOf(ctx, ys), gx = gridOf(ctx, xs);
    if (int64_t(gy.rows) * gy.cols != int64_t(gx.rows) * gx.cols) {
        out = err(ErrorCode::NA);
        return false;
    }
    bool ok = true;
    forEachUsedPosition(gy, gx, [&](int64_t i) {
        const Value& a = gy.at(int32_t(i / gy.cols), int32_t(i % gy.cols));
        const Value& b = gx.at(int32_t(i / gx.cols), int32_t(i % gx.cols));
        if (a.isError() || b.isError()) {
            out = a.isError() ? a : b;
            return ok = false;
        }
        if (a.isNumber() && b.isNumber()) {
            y.push_back(a.num());
            x.push_back(b.num());
        }
        return true;
    });
    return ok;
}

struct Moments {
    double n = 0, mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
};
Moments moments(const std::vector<double>& x, const std::vector<double>& y) {
    Moments m;
    m.n = double(x.size());
    for (size_t i = 0; i < x.size(); ++i) { m.mx += x[i]; m.my += y[i]; }
    m.mx /= m.n;
    m.my /= m.n;
    for (size_t i = 0; i < x.size(); ++i) {
        m.sxx += (x[i] - m.mx) * (x[i] - m.mx);
        m.syy += (y[i] - m.my) * (y[i] - m.my);
        m.sxy += (x[i] - m.mx) * (y[i] - m.my);
    }
    return m;
}

// kind: 0 slope, 1 intercept, 2 correl, 3 covar (population), 4 covariance.s, 5 rsq, 6 steyx
template <int Kind>
Value paired(CallContext& ctx, Args a) {
    std::vector<double> x, y;
    Value e;
    bool ok = Kind == 2 || Kind == 3 || Kind == 4 ? pairs(ctx, a[1], a[0], y, x, e) : pairs(ctx, a[0], a[1], y, x, e);
    if (!ok) return e;
    if (x.empty() || (Kind == 4 && x.size() < 2)) return err(ErrorCode::Div0);
    Moments m = moments(x, y);
    switch (Kind) {
    case 0: return m.sxx == 0 ? err(ErrorCode::Div0) : num(m.sxy / m.sxx);
    case 1: return m.sxx == 0 ? err(ErrorCode::Div0) : num(m.my - m.sxy / m.sxx * m.mx);
    case 2: return m.sxx == 0 || m.syy == 0 ? err(ErrorCode::Div0) : num(m.sxy / std::sqrt(m.sxx * m.syy));
    case 3: return num(m.sxy / m.n);
    case 4: return num(m.sxy / (m.n - 1));
    case 5: return m.sxx == 0 || m.syy == 0 ? err(ErrorCode::Div0) : num(m.sxy * m.sxy / (m.sxx * m.syy));
    default:
        if (x.size() < 3) return err(ErrorCode::Div0);
        return num(std::sqrt((m.syy - m.sxy * m.sxy / m.sxx) / (m.n - 2)));
    }
}

Value forecast(CallContext& ctx, Args a) {
    double x0;
    Value e;
    if (!numberArg(ctx, a[0], x0, e)) return e;
    std::vector<double> x, y;
    if (!pairs(ctx, a[1], a[2], y, x, e)) return e;
    if (x.empty()) return err(ErrorCode::Div0);
    Moments m = moments(x, y);
    if (m.sxx == 0) return err(ErrorCode::Div0);
    double b = m.sxy / m.sxx;
    return num(m.my - b * m.mx + b * x0);
}

// Reads known_y and known_x of LINEST/TREND into observations; `byRows` tells
// whether observations run down the rows (y a column) or across the columns.
// A y block (several rows and columns) takes an x block of the same shape:
// one variable, both read column by column.
bool regressionData(CallContext& ctx, Args a, std::vector<double>& y, std::vector<std::vector<double>>& X, bool& byRows,
                    int32_t& n, Value& out) {
    const Grid gy = gridOf(ctx, a[0]);
    const bool block = gy.rows != 1 && gy.cols != 1;
    byRows = block || gy.cols == 1;
    // Every observation must be a number: a range of more cells than any
    // workbook holds has empty ones.
    if (gy.size() > INT32_MAX) { out = err(ErrorCode::Value); return false; }
    n = gy.rows * gy.cols;
    const bool haveX = a.size() >= 2 && !a[1].isMissing();
    Grid gx;
    if (haveX) {  // shapes are checked before the values
        gx = gridOf(ctx, a[1]);
        const bool fits = block ? gx.rows == gy.rows && gx.cols == gy.cols : (byRows ? gx.rows == n : gx.cols == n);
        if (a[1].isError()) { out = a[1]; return false; }
        if (!fits) { out = err(ErrorCode::Ref); return false; }
    }
    // Observation i of variable j.
    auto observation = [&](const Grid& g, int32_t i, int32_t j) -> const Value& {
        if (block) return g.at(i % g.rows, i / g.rows);
        return byRows ? g.at(i, j) : g.at(j, i);
    };
    auto variable = [&](const Grid& g, int32_t j, std::vector<double>& values) {
        for (int32_t i = 0; i < n; ++i) {
            const Value& v = observation(g, i, j);
            if (!v.isNumber()) { out = v.isError() ? v : err(ErrorCode::Value); return false; }
            values.push_back(v.num());
        }
        return true;
    };
    if (!variable(gy, 0, y)) return false;
    if (!haveX) {
        X.emplace_back(size_t(n));
        for (int32_t i = 0; i < n; ++i) X[0][size_t(i)] = i + 1;
        return true;
    }
    X.resize(size_t(block ? 1 : (byRows ? gx.cols : gx.rows)));
    for (size_t j = 0; j < X.size(); ++j)
        if (!variable(gx, int32_t(j), X[j])) return false;
    return true;
}

// The observations of LINEST and TREND and their fit; `constAt` is where
// their const argument stands.
struct Regression {
    std::vector<std::vector<double>> X;
    bool byRows = true;
    int32_t n = 0;
    bool withConst = true;
    LinearFit fit;
};

bool regress(CallContext& ctx, Args a, size_t constAt, Regression& r, Value& e) {
    std::vector<double> y;
    if (!regressionData(ctx, a, y, r.X, r.byRows, r.n, e)) return false;
    if (!optBoolArg(ctx, a, constAt, true, r.withConst, e)) return false;
    r.fit = fitLeastSquares(r.X, y, r.withConst);
    return true;
}

Value linest(CallContext& ctx, Args a) {
    Regression reg;
    Value e;
    bool stats;
    if (!regress(ctx, a, 2, reg, e) || !optBoolArg(ctx, a, 3, false, stats, e)) return e;
    const LinearFit& fit = reg.fit;
    int32_t k = int32_t(reg.X.size());
    auto m = std::make_shared<Matrix>(stats ? 5 : 1, k + 1);
    for (auto& c : m->cells) c = err(ErrorCode::NA);
    for (int32_t j = 0; j < k; ++j) m->at(0, k - 1 - j) = num(fit.coef[size_t(j)]);
    m->at(0, k) = num(fit.b);
    if (stats) {
        for (int32_t j = 0; j < k; ++j) m->at(1, k - 1 - j) = num(fit.se[size_t(j)]);
        m->at(1, k) = reg.withConst ? num(fit.seB) : err(ErrorCode::NA);
        m->at(2, 0) = num(fit.r2);
        m->at(2, 1) = num(fit.sey);
        m->at(3, 0) = fit.hasF ? num(fit.f) : err(ErrorCode::Num);
        m->at(3, 1) = num(fit.df);
        m->at(4, 0) = num(fit.ssreg);
        m->at(4, 1) = num(fit.ssresid);
    }
    return Value::array(std::move(m));
}

Value trend(CallContext& ctx, Args a) {
    Regression reg;
    Value e;
    if (!regress(ctx, a, 3, reg, e)) return e;
    const auto& X = reg.X;
    const bool byRows = reg.byRows;
    const int32_t n = reg.n;
    const LinearFit& fit = reg.fit;
    size_t k = X.size();
    if (a.size() < 3 || a[2].isMissing()) {
        auto m = byRows ? std::make_shared<Matrix>(n, 1) : std::make_shared<Matrix>(1, n);
        for (int32_t i = 0; i < n; ++i) {
            double v = fit.b;
            for (size_t j = 0; j < k; ++j) v += fit.coef[j] * X[j][size_t(i)];
            m->cells[size_t(i)] = num(v);
        }
        return Value::array(std::move(m));
    }
    Grid g = gridOf(ctx, a[2]);
    if (g.size() > kMaxResultCells) return err(ErrorCode::Num);
    auto value = [&](int32_t r, int32_t c, double& out) {
        Value v = g.at(r, c);
        if (!v.isNumber()) return false;
        out = v.num();
        return true;
    };
    if (k == 1) {  // one variable: every new x gets its own prediction, shaped as given
        auto m = std::make_shared<Matrix>(g.rows, g.cols);
        for (int32_t r = 0; r < g.rows; ++r)
            for (int32_t c = 0; c < g.cols; ++c) {
                double x;
                m->at(r, c) = value(r, c, x) ? num(fit.b + fit.coef[0] * x) : err(ErrorCode::Value);
            }
        return Value::array(std::move(m));
    }
    int32_t obs = byRows ? g.rows : g.cols;
    if ((byRows ? g.cols : g.rows) != int32_t(k)) return err(ErrorCode::Ref);
    auto m = byRows ? std::make_shared<Matrix>(obs, 1) : std::make_shared<Matrix>(1, obs);
    for (int32_t i = 0; i < obs; ++i) {
        double v = fit.b;
        bool ok = true;
        for (size_t j = 0; j < k; ++j) {
            double x;
            ok = ok && (byRows ? value(i, int32_t(j), x) : value(int32_t(j), i, x));
            if (ok) v += fit.coef[j] * x;
        }
        m->cells[size_t(i)] = ok ? num(v) : err(ErrorCode::Value);
    }
    return Value::array(std::move(m));
}

const FunctionInfo kRegression[] = {
    {"SLOPE", paired<0>, 2, 2, kArrayArgs},
    {"INTERCEPT", paired<1>, 2, 2, kArrayArgs},
    {"CORREL", paired<2>, 2, 2, kArrayArgs},
    {"PEARSON", paired<2>, 2, 2, kArrayArgs},
    {"COVAR", paired<3>, 2, 2, kArrayArgs, FunctionCategory::Compatibility},
    {"COVARIANCE.P", paired<3>, 2, 2, kArrayArgs},
    {"COVARIANCE.S", paired<4>, 2, 2, kArrayArgs},
    {"RSQ", paired<5>, 2, 2, kArrayArgs},
    {"STEYX", paired<6>, 2, 2, kArrayArgs},
    {"FORECAST", forecast, 3, 3, kArrayArgs, FunctionCategory::Compatibility},
    {"FORECAST.LINEAR", forecast, 3, 3, kArrayArgs},
    {"LINEST", linest, 1, 4, kArrayArgs},
    {"TREND", trend, 1, 4, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> regressionFunctions() { return kRegression; }

}  // namespace quorix::sheet::fn
