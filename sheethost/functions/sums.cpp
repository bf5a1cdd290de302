// Math and trigonometry: sums over paired arrays (SUMX2MY2, SUMX2PY2,
// SUMXMY2), SERIESSUM and PERCENTOF.
#include <cmath>

#include "sheethost/functions/analysis_args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// Pairs of two equally sized arrays where both hold numbers; any error in
// either is the result, a size mismatch #N/A.
template <int Kind>  // 0 x²-y², 1 x²+y², 2 (x-y)²
Value pairedSum(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    if (a[1].isError()) return a[1];
    Grid gx = gridOf(ctx, a[0]), gy = gridOf(ctx, a[1]);
    if (int64_t(gx.rows) * gx.cols != int64_t(gy.rows) * gy.cols) return err(ErrorCode::NA);
    double total = 0;
    Value error;
    forEachUsedPosition(gx, gy, [&](int64_t i) {
        const Value& x = gx.at(int32_t(i / gx.cols), int32_t(i % gx.cols));
        const Value& y = gy.at(int32_t(i / gy.cols), int32_t(i % gy.cols));
        if (x.isError() || y.isError()) {
            error = x.isError() ? x : y;
            return false;
        }
        if (!x.isNumber() || !y.isNumber()) return true;
        const double u = x.num(), v = y.num();
        total += Kind == 0 ? u * u - v * v : Kind == 1 ? u * u + v * v : (u - v) * (u - v);
        return true;
    });
    return error.isError() ? error : num(total);
}

// SERIESSUM(x, n, m, coefficients): Σ a_i x^(n + i m).
Value seriesSum(CallContext& ctx, Args a) {
    double x, n, m;
    Value e;
    if (!analysisNumberArg(ctx, a[0], x, e) || !analysisNumberArg(ctx, a[1], n, e) || !analysisNumberArg(ctx, a[2], m, e))
        return e;
    if (a[3].isError()) return a[3];
    Grid g = gridOf(ctx, a[3]);
    double total = 0, power = n;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const Value& v = g.at(r, c);
            if (v.isError()) return v;
            if (!v.isNumber()) return err(ErrorCode::Value);
            if (x == 0 && power < 0) return err(ErrorCode::Num);
            total += v.num() * std::pow(x, power);
            power += m;
        }
    return num(total);
}

Value percentOf(CallContext& ctx, Args a) {
    double part = 0, whole = 0;
    if (auto ec = forEachNumber(ctx, a.subspan(0, 1), [&](double x) { part += x; }); ec != ErrorCode::None) return err(ec);
    if (auto ec = forEachNumber(ctx, a.subspan(1, 1), [&](double x) { whole += x; }); ec != ErrorCode::None) return err(ec);
    return whole == 0 ? err(ErrorCode::Div0) : num(part / whole);
}

const FunctionInfo kSums[] = {
    {"SUMX2MY2", pairedSum<0>, 2, 2, kArrayArgs},
    {"SUMX2PY2", pairedSum<1>, 2, 2, kArrayArgs},
    {"SUMXMY2", pairedSum<2>, 2, 2, kArrayArgs},
    {"SERIESSUM", seriesSum, 4, 4, kArrayArgs},
    {"PERCENTOF", percentOf, 2, 2, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> sumFunctions() { return kSums; }

}  // namespace quorix::sheet::fn
