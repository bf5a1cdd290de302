// Loan and growth figures: CUMIPMT, CUMPRINC, ISPMT, FVSCHEDULE, PDURATION,
// RRI, and the fractional dollar prices DOLLARDE and DOLLARFR.
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

double pmtOf(double r, double n, double pv, double fv, int type) {
    double g = std::pow(1 + r, n);
    return -(r * (pv * g + fv)) / ((1 + r * type) * (g - 1));
}
double fvOf(double r, double n, double pmt, double pv, int type) {
    double g = std::pow(1 + r, n);
    return -(pv * g + pmt * (1 + r * type) * (g - 1) / r);
}

bool numbers(CallContext& ctx, Args a, size_t count, double* x, Value& e) {
    for (size_t i = 0; i < count; ++i)
        if (!numberArg(ctx, a[i], x[i], e)) return false;
    return true;
}

// CUMIPMT / CUMPRINC(rate, nper, pv, start_period, end_period, type)
Value cumulative(CallContext& ctx, Args a, bool interest) {
    double x[6];
    Value e;
    if (!numbers(ctx, a, 6, x, e)) return e;
    double rate = x[0], nper = x[1], pv = x[2], start = std::trunc(x[3]), end = std::trunc(x[4]);
    if (rate <= 0 || nper <= 0 || pv <= 0 || start < 1 || end < 1 || start > end || end > nper || (x[5] != 0 && x[5] != 1))
        return err(ErrorCode::Num);
    int type = int(x[5]);
    double pmt = pmtOf(rate, nper, pv, 0, type), cum = 0;
    if (start == 1) {
        if (interest) cum = type == 0 ? -pv : 0;
        else cum = type == 0 ? pmt + pv * rate : pmt;
        ++start;
    }
    for (double i = start; i <= end; ++i) {
        double balance = type == 1 ? fvOf(rate, i - 2, pmt, pv, 1) - pmt : fvOf(rate, i - 1, pmt, pv, 0);
        cum += interest ? balance : pmt - balance * rate;
    }
    return num(interest ? cum * rate : cum);
}
Value cumipmt(CallContext& ctx, Args a) { return cumulative(ctx, a, true); }
Value cumprinc(CallContext& ctx, Args a) { return cumulative(ctx, a, false); }

Value ispmt(CallContext& ctx, Args a) {
    double x[4];
    Value e;
    if (!numbers(ctx, a, 4, x, e)) return e;
    if (x[2] == 0) return err(ErrorCode::Div0);
    return num(x[3] * x[0] * (x[1] / x[2] - 1));
}

Value fvschedule(CallContext& ctx, Args a) {
    double fv;
    Value e;
    if (!numberArg(ctx, a[0], fv, e)) return e;
    ErrorCode code = ErrorCode::None;
    forEachValue(ctx, a.subspan(1, 1), [&](const Value& v, bool) {
        if (code != ErrorCode::None) return;
        double r = 0;
        if (v.isNumber()) r = v.num();
        else if (v.isError()) code = v.err();
        else if (v.isText() && !parseNumberText(v.str(), r)) code = ErrorCode::Value;
        else if (v.isBool()) code = ErrorCode::Value;
        fv *= 1 + r;  // an empty cell is a rate of 0: skipping it changes nothing
    });
    if (code != ErrorCode::None) return err(code);
    return num(fv);
}

Value pduration(CallContext& ctx, Args a) {
    double x[3];
    Value e;
    if (!numbers(ctx, a, 3, x, e)) return e;
    if (x[0] <= 0 || x[1] <= 0 || x[2] <= 0) return err(ErrorCode::Num);
    return num((std::log(x[2]) - std::log(x[1])) / std::log1p(x[0]));
}

Value rri(CallContext& ctx, Args a) {
    double x[3];
    Value e;
    if (!numbers(ctx, a, 3, x, e)) return e;
    if (x[0] <= 0) return err(ErrorCode::Num);
    if (x[1] == 0) return err(ErrorCode::Num);
    return num(std::pow(x[2] / x[1], 1 / x[0]) - 1);
}

// DOLLARDE(1.02, 16) = 1 + 2/16; DOLLARFR the reverse.
Value dollarFraction(CallContext& ctx, Args a, bool toDecimal) {
    double x, f;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !numberArg(ctx, a[1], f, e)) return e;
    f = std::trunc(f);
    if (f < 0) return err(ErrorCode::Num);
    if (f == 0) return err(ErrorCode::Div0);
    double whole = std::trunc(x), part = x - whole;
    double scale = std::pow(10.0, std::ceil(std::log10(f)));
    return num(whole + (toDecimal ? part * scale / f : part * f / scale));
}
Value dollarde(CallContext& ctx, Args a) { return dollarFraction(ctx, a, true); }
Value dollarfr(CallContext& ctx, Args a) { return dollarFraction(ctx, a, false); }

const FunctionInfo kAnnuities[] = {
    {"CUMIPMT", cumipmt, 6, 6, kLifted},
    {"CUMPRINC", cumprinc, 6, 6, kLifted},
    {"ISPMT", ispmt, 4, 4, kLifted},
    {"FVSCHEDULE", fvschedule, 2, 2, 0},
    {"PDURATION", pduration, 3, 3, kLifted},
    {"RRI", rri, 3, 3, kLifted},
    {"DOLLARDE", dollarde, 2, 2, kLifted},
    {"DOLLARFR", dollarfr, 2, 2, kLifted},
};

}  // namespace

std::span<const FunctionInfo> annuityFunctions() { return kAnnuities; }

}  // namespace quorix::sheet::fn
