#include <cmath>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;
using Dense = std::vector<std::vector<double>>;

bool denseOf(CallContext& ctx, const Value& v, Dense& out, Value& e) {
    if (v.isError()) { e = v; return false; }
    Grid g = gridOf(ctx, v);
    // Rows are added as they are read: an empty cell ends the walk (#VALUE!)
    // within the used part of a range however large.
    out.clear();
    for (int32_t r = 0; r < g.rows; ++r) {
        out.emplace_back(size_t(g.cols));
        for (int32_t c = 0; c < g.cols; ++c) {
            const Value& x = g.at(r, c);
            if (x.isError()) { e = x; return false; }
            if (!x.isNumber()) { e = err(ErrorCode::Value); return false; }
            out[size_t(r)][size_t(c)] = x.num();
        }
    }
    return true;
}

Value toValue(const Dense& d) {
    auto m = std::make_shared<Matrix>(int32_t(d.size()), int32_t(d.empty() ? 0 : d[0].size()));
    for (size_t r = 0; r < d.size(); ++r)
        for (size_t c = 0; c < d[r].size(); ++c) m->at(int32_t(r), int32_t(c)) = num(d[r][c]);
    return Value::array(std::move(m));
}

Value mmult(CallContext& ctx, Args a) {
    Dense x, y;
    Value e;
    if (!denseOf(ctx, a[0], x, e) || !denseOf(ctx, a[1], y, e)) return e;
    if (x[0].size() != y.size()) return err(ErrorCode::Value);
    Dense r(x.size(), std::vector<double>(y[0].size(), 0.0));
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t k = 0; k < y.size(); ++k)
            for (size_t j = 0; j < y[0].size(); ++j) r[i][j] += x[i][k] * y[k][j];
    return toValue(r);
}

// LU decomposition with partial pivoting; false when singular.
bool lu(Dense& m, std::vector<size_t>& perm, int& sign) {
    size_t n = m.size();
    perm.resize(n);
    for (size_t i = 0; i < n; ++i) perm[i] = i;
    sign = 1;
    for (size_t k = 0; k < n; ++k) {
        size_t p = k;
        for (size_t i = k + 1; i < n; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
        if (m[p][k] == 0) return false;
        if (p != k) { std::swap(m[p], m[k]); std::swap(perm[p], perm[k]); sign = -sign; }
        for (size_t i = k + 1; i < n; ++i) {
            m[i][k] /= m[k][k];
            for (size_t j = k + 1; j < n; ++j) m[i][j] -= m[i][k] * m[k][j];
        }
    }
    return true;
}

Value mdeterm(CallContext& ctx, Args a) {
    Dense m;
    Value e;
    if (!denseOf(ctx, a[0], m, e)) return e;
    if (m.size() != m[0].size()) return err(ErrorCode::Value);
    std::vector<size_t> perm;
    int sign;
    if (!lu(m, perm, sign)) return num(0);
    double d = sign;
    for (size_t i = 0; i < m.size(); ++i) d *= m[i][i];
    return num(d);
}

Value minverse(CallContext& ctx, Args a) {
    Dense m;
    Value e;
    if (!denseOf(ctx, a[0], m, e)) return e;
    size_t n = m.size();
    if (n != m[0].size()) return err(ErrorCode::Value);
    std::vector<size_t> perm;
    int sign;
    if (!lu(m, perm, sign)) return err(ErrorCode::Num);
    Dense inv(n, std::vector<double>(n, 0.0));
    for (size_t c = 0; c < n; ++c) {
        std::vector<double> x(n);
        for (size_t i = 0; i < n; ++i) {
            double s = perm[i] == c ? 1.0 : 0.0;
            for (size_t j = 0; j < i; ++j) s -= m[i][j] * x[j];
            x[i] = s;
        }
        for (size_t i = n; i-- > 0;) {
            double s = x[i];
            for (size_t j = i + 1; j < n; ++j) s -= m[i][j] * x[j];
            x[i] = s / m[i][i];
        }
        for (size_t i = 0; i < n; ++i) inv[i][c] = x[i];
    }
    return toValue(inv);
}

Value transpose(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    Grid g = gridOf(ctx, a[0]);
    if (g.size() > kMaxResultCells) return err(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(g.cols, g.rows);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            Value v = g.at(r, c);
            m->at(c, r) = v.isEmpty() ? Value::number(0) : v;
        }
    return Value::array(std::move(m));
}

Value munit(CallContext& ctx, Args a) {
    double n;
    Value e;
    if (!numberArg(ctx, a[0], n, e)) return e;
    n = std::trunc(n);
    if (n < 1) return err(ErrorCode::Value);
    if (n > 1024) return err(ErrorCode::Num);  // a million cells: more is a mistake, not a model
    Dense d(size_t(n), std::vector<double>(size_t(n), 0.0));
    for (size_t i = 0; i < d.size(); ++i) d[i][i] = 1;
    return toValue(d);
}

const FunctionInfo kMatrix[] = {
    {"MMULT", mmult, 2, 2, kArrayArgs},
    {"MDETERM", mdeterm, 1, 1, kArrayArgs},
    {"MINVERSE", minverse, 1, 1, kArrayArgs},
    {"TRANSPOSE", transpose, 1, 1, kArrayArgs, FunctionCategory::LookupReference},
    {"MUNIT", munit, 1, 1, 0},
};

}  // namespace

std::span<const FunctionInfo> matrixFunctions() { return kMatrix; }

}  // namespace quorix::sheet::fn
