// Math and trigonometry: the inverse hyperbolic functions, the reciprocal
// functions (COT, SEC, CSC and their hyperbolic forms), ACOT, ACOTH and SQRTPI.
#include <cmath>
#include <numbers>

#include "sheethost/functions/analysis_args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/lifted.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// The circular functions refuse angles of 2^27 and more, as SIN and COS do.
constexpr double kAngleLimit = 134217728;

Value fAcosh(double x) { return x < 1 ? err(ErrorCode::Num) : num(std::acosh(x)); }
Value fAsinh(double x) { return num(std::asinh(x)); }
Value fAtanh(double x) { return std::fabs(x) >= 1 ? err(ErrorCode::Num) : num(std::atanh(x)); }
Value fAcot(double x) { return num(std::numbers::pi / 2 - std::atan(x)); }
Value fAcoth(double x) { return std::fabs(x) <= 1 ? err(ErrorCode::Num) : num(0.5 * std::log((x + 1) / (x - 1))); }
Value fCot(double x) {
    if (std::fabs(x) >= kAngleLimit) return err(ErrorCode::Num);
    return x == 0 ? err(ErrorCode::Div0) : num(1 / std::tan(x));
}
Value fCsc(double x) {
    if (std::fabs(x) >= kAngleLimit) return err(ErrorCode::Num);
    return x == 0 ? err(ErrorCode::Div0) : num(1 / std::sin(x));
}
Value fSec(double x) { return std::fabs(x) >= kAngleLimit ? err(ErrorCode::Num) : num(1 / std::cos(x)); }
Value fCoth(double x) {
    if (std::fabs(x) >= kAngleLimit) return err(ErrorCode::Num);
    return x == 0 ? err(ErrorCode::Div0) : num(1 / std::tanh(x));
}
Value fCsch(double x) {
    if (std::fabs(x) >= kAngleLimit) return err(ErrorCode::Num);
    return x == 0 ? err(ErrorCode::Div0) : num(1 / std::sinh(x));
}
Value fSech(double x) { return std::fabs(x) >= kAngleLimit ? err(ErrorCode::Num) : num(1 / std::cosh(x)); }

Value sqrtPi(CallContext& ctx, Args a) {
    double x;
    Value e;
    if (!analysisNumberArg(ctx, a[0], x, e)) return e;
    return x < 0 ? err(ErrorCode::Num) : num(std::sqrt(x * std::numbers::pi));
}

const FunctionInfo kTrigonometry[] = {
    unaryFunction<fAcosh>("ACOSH"),
    unaryFunction<fAsinh>("ASINH"),
    unaryFunction<fAtanh>("ATANH"),
    unaryFunction<fAcot>("ACOT"),
    unaryFunction<fAcoth>("ACOTH"),
    unaryFunction<fCot>("COT"),
    unaryFunction<fCoth>("COTH"),
    unaryFunction<fCsc>("CSC"),
    unaryFunction<fCsch>("CSCH"),
    unaryFunction<fSec>("SEC"),
    unaryFunction<fSech>("SECH"),
    {"SQRTPI", sqrtPi, 1, 1, kLifted},
};

}  // namespace

std::span<const FunctionInfo> trigonometryFunctions() { return kTrigonometry; }

}  // namespace quorix::sheet::fn
