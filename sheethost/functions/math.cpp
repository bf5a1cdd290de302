#include <array>
#include <cmath>
#include <numbers>

#include "sheethost/calc/engine.h"
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/lifted.h"
#include "sheethost/functions/rounding.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

Value fAbs(double x) { return num(std::fabs(x)); }
Value fAcos(double x) { return x < -1 || x > 1 ? err(ErrorCode::Num) : num(std::acos(x)); }
Value fAsin(double x) { return x < -1 || x > 1 ? err(ErrorCode::Num) : num(std::asin(x)); }
Value fAtan(double x) { return num(std::atan(x)); }
Value fAtan2(double x, double y) { return x == 0 && y == 0 ? err(ErrorCode::Div0) : num(std::atan2(y, x)); }
Value fCos(double x) { return std::fabs(x) >= 134217728 ? err(ErrorCode::Num) : num(std::cos(x)); }
Value fSin(double x) { return std::fabs(x) >= 134217728 ? err(ErrorCode::Num) : num(std::sin(x)); }
Value fTan(double x) { return std::fabs(x) >= 134217728 ? err(ErrorCode::Num) : num(std::tan(x)); }
Value fSinh(double x) { return num(std::sinh(x)); }
Value fCosh(double x) { return num(std::cosh(x)); }
Value fTanh(double x) { return num(std::tanh(x)); }
Value fDegrees(double x) { return num(x * 180 / std::numbers::pi); }
Value fRadians(double x) { return num(x * std::numbers::pi / 180); }
Value fExp(double x) { return num(std::exp(x)); }
Value fLn(double x) { return x <= 0 ? err(ErrorCode::Num) : num(std::log(x)); }
Value fLog10(double x) { return x <= 0 ? err(ErrorCode::Num) : num(std::log10(x)); }
Value fSqrt(double x) { return x < 0 ? err(ErrorCode::Num) : num(std::sqrt(x)); }
Value fSign(double x) { return num(x > 0 ? 1 : (x < 0 ? -1 : 0)); }
Value fInt(double x) { return num(std::floor(x)); }
Value fEven(double x) {
    double a = std::ceil(std::fabs(x) / 2) * 2;
    return num(x < 0 ? -a : a);
}
Value fOdd(double x) {
    double a = std::ceil((std::fabs(x) + 1) / 2) * 2 - 1;
    return num(x < 0 ? -a : a);
}
Value fFact(double x) {
    if (x < 0) return err(ErrorCode::Num);
    double n = std::floor(x);
    if (n > 170) return err(ErrorCode::Num);
    double r = 1;
    for (int i = 2; i <= int(n); ++i) r *= i;
    return num(r);
}
Value fMod(double n, double d) {
    if (d == 0) return err(ErrorCode::Div0);
    double r = n - d * std::floor(n / d);
    if (r != 0 && std::fabs(r - d) < 1e-15 * std::fabs(d)) r = 0;
    return num(r);
}
Value fQuotient(double n, double d) { return d == 0 ? err(ErrorCode::Div0) : num(std::trunc(n / d)); }
Value fPower(double x, double y) {
    if (x == 0 && y == 0) return err(ErrorCode::Num);
    if (x == 0 && y < 0) return err(ErrorCode::Div0);
    return num(std::pow(x, y));
}
Value fCombin(double n, double k) {
    n = std::trunc(n);
    k = std::trunc(k);
    if (n < 0 || k < 0 || k > n) return err(ErrorCode::Num);
    return num(std::round(std::exp(std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1))));
}

Value pi(CallContext&, Args) { return num(std::numbers::pi); }

Value fLog(double x, double b) {
    if (x <= 0 || b <= 0) return err(ErrorCode::Num);
    if (b == 1) return err(ErrorCode::Div0);
    return num(std::log(x) / std::log(b));
}

template <RoundMode M>
Value fRound(double x, double digits) {
    return num(roundDigits(x, int(std::trunc(digits)), M));
}

Value mround(CallContext& ctx, Args a) {
    double x, m;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !numberArg(ctx, a[1], m, e)) return e;
    if (m == 0) return num(0);
    if ((x > 0 && m < 0) || (x < 0 && m > 0)) return err(ErrorCode::Num);
    return num(roundDigits(x / m, 0, RoundMode::HalfAway) * m);
}

Value ceilingFloor(CallContext& ctx, Args a, bool ceiling) {
    double x, s;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !optNumberArg(ctx, a, 1, x < 0 ? -1 : 1, s, e)) return e;
    if (s == 0) return ceiling ? num(0) : (x == 0 ? num(0) : err(ErrorCode::Div0));
    if (x > 0 && s < 0) return err(ErrorCode::Num);
    double q = x / s;
    double rq = roundDigits(q, 9, RoundMode::HalfAway);  // absorb representation noise of exact multiples
    if (std::fabs(rq - std::round(rq)) < 1e-9) q = std::round(rq);
    double r;
    if (x < 0 && s > 0) r = (ceiling ? std::ceil(q) : std::floor(q)) * s;
    else r = (ceiling ? std::ceil(q) : std::floor(q)) * s;
    return num(r);
}
Value ceiling(CallContext& ctx, Args a) { return ceilingFloor(ctx, a, true); }
Value floorF(CallContext& ctx, Args a) { return ceilingFloor(ctx, a, false); }

Value rand(CallContext& ctx, Args) { return num(ctx.engine.random()); }

Value randBetween(CallContext& ctx, Args a) {
    double lo, hi;
    Value e;
    if (!numberArg(ctx, a[0], lo, e) || !numberArg(ctx, a[1], hi, e)) return e;
    lo = std::ceil(lo);
    hi = std::floor(hi);
    if (lo > hi) return err(ErrorCode::Num);
    return num(lo + std::floor(ctx.engine.random() * (hi - lo + 1)));
}

Value sum(CallContext& ctx, Args a) {
    double total = 0;
    if (auto e = forEachNumber(ctx, a, [&](double x) { total += x; }); e != ErrorCode::None) return err(e);
    return num(total);
}

Value product(CallContext& ctx, Args a) {
    std::vector<double> xs;
    if (auto e = collectNumbers(ctx, a, xs); e != ErrorCode::None) return err(e);
    if (xs.empty()) return num(0);
    double p = 1;
    for (double x : xs) p *= x;
    return num(p);
}

Value sumsq(CallContext& ctx, Args a) {
    std::vector<double> xs;
    if (auto e = collectNumbers(ctx, a, xs); e != ErrorCode::None) return err(e);
    double s = 0;
    for (double x : xs) s += x * x;
    return num(s);
}

Value sumproduct(CallContext& ctx, Args a) {
    // A model's SUMPRODUCT has a few factors and runs every recalculation:
    // their grids stay on the stack.
    constexpr size_t kInline = 8;
    std::array<Grid, kInline> inlineGrids;
    std::vector<Grid> manyGrids(a.size() > kInline ? a.size() : 0);
    const std::span<Grid> grids = a.size() > kInline ? std::span<Grid>(manyGrids) : std::span<Grid>(inlineGrids).first(a.size());
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].isError()) return a[k];
        grids[k] = gridOf(ctx, a[k]);
    }
    int32_t rows = grids[0].rows, cols = grids[0].cols;
    for (const auto& g : grids)
        if (g.rows != rows || g.cols != cols) return err(ErrorCode::Value);
    double total = 0;
    Value error;
    // A product with an empty factor is 0: only the cells some grid uses count.
    forEachUsedCell(grids, [&](int32_t r, int32_t c) {
        double p = 1;
        for (const auto& g : grids) {
            const Value& v = g.at(r, c);
            if (v.isError()) {
                error = v;
                return false;
            }
            p *= v.isNumber() ? v.num() : 0;
        }
        total += p;
        return true;
    });
    if (error.isError()) return error;
    return num(total);
}

const FunctionInfo kMath[] = {
    unaryFunction<fAbs>("ABS"),
    unaryFunction<fAcos>("ACOS"),
    unaryFunction<fAsin>("ASIN"),
    unaryFunction<fAtan>("ATAN"),
    binaryFunction<fAtan2>("ATAN2"),
    {"CEILING", ceiling, 1, 2, kLifted, FunctionCategory::Compatibility},
    binaryFunction<fCombin>("COMBIN"),
    unaryFunction<fCos>("COS"),
    unaryFunction<fCosh>("COSH"),
    unaryFunction<fDegrees>("DEGREES"),
    unaryFunction<fEven>("EVEN"),
    unaryFunction<fExp>("EXP"),
    unaryFunction<fFact>("FACT"),
    {"FLOOR", floorF, 1, 2, kLifted, FunctionCategory::Compatibility},
    unaryFunction<fInt>("INT"),
    unaryFunction<fLn>("LN"),
    binaryFunctionOptional<fLog, 10>("LOG"),
    unaryFunction<fLog10>("LOG10"),
    binaryFunction<fMod>("MOD"),
    {"MROUND", mround, 2, 2, kLifted},
    unaryFunction<fOdd>("ODD"),
    {"PI", pi, 0, 0, 0},
    binaryFunction<fPower>("POWER"),
    {"PRODUCT", product, 1, kManyArgs, 0},
    binaryFunction<fQuotient>("QUOTIENT"),
    unaryFunction<fRadians>("RADIANS"),
    {"RAND", rand, 0, 0, kVolatile},
    {"RANDBETWEEN", randBetween, 2, 2, kLifted | kVolatile},
    binaryFunctionOptional<fRound<RoundMode::HalfAway>, 0>("ROUND"),
    binaryFunctionOptional<fRound<RoundMode::Down>, 0>("ROUNDDOWN"),
    binaryFunctionOptional<fRound<RoundMode::Up>, 0>("ROUNDUP"),
    unaryFunction<fSign>("SIGN"),
    unaryFunction<fSin>("SIN"),
    unaryFunction<fSinh>("SINH"),
    unaryFunction<fSqrt>("SQRT"),
    {"SUM", sum, 1, kManyArgs, 0},
    {"SUMPRODUCT", sumproduct, 1, kManyArgs, kArrayArgs},
    {"SUMSQ", sumsq, 1, kManyArgs, 0},
    unaryFunction<fTan>("TAN"),
    unaryFunction<fTanh>("TANH"),
    binaryFunctionOptional<fRound<RoundMode::Down>, 0>("TRUNC"),
};

}  // namespace

std::span<const FunctionInfo> mathFunctions() { return kMath; }

}  // namespace quorix::sheet::fn
