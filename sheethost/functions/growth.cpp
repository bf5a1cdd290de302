// Statistical: the exponential fits LOGEST and GROWTH, y = b·m^x. They are
// LINEST and TREND on ln y: LOGEST raises the coefficients back (the other
// statistics stay those of the fit of ln y, as the spreadsheet gives them),
// GROWTH raises the predictions.
#include <cmath>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// known_y as an array of their logarithms: #VALUE! for a value that is no
// number, #NUM! for one not above 0.
bool logOfKnownY(CallContext& ctx, const Value& v, Value& out) {
    if (v.isError()) { out = v; return false; }
    Grid g = gridOf(ctx, v);
    // Checked before the array is made: an empty cell ends the walk within
    // the used part of a range however large.
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const Value& y = g.at(r, c);
            if (y.isError()) { out = y; return false; }
            if (!y.isNumber()) { out = err(ErrorCode::Value); return false; }
            if (y.num() <= 0) { out = err(ErrorCode::Num); return false; }
        }
    auto m = std::make_shared<Matrix>(g.rows, g.cols);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) m->at(r, c) = Value::number(std::log(g.at(r, c).num()));
    out = Value::array(std::move(m));
    return true;
}

Value exponentiated(const Value& v, int32_t onlyRow) {
    if (!v.isArray()) return v;
    auto m = std::make_shared<Matrix>(v.matrix());
    for (int32_t r = 0; r < m->rows; ++r) {
        if (onlyRow >= 0 && r != onlyRow) continue;
        for (int32_t c = 0; c < m->cols; ++c)
            if (m->at(r, c).isNumber()) m->at(r, c) = num(std::exp(m->at(r, c).num()));
    }
    return Value::array(std::move(m));
}

Value onLogs(CallContext& ctx, Args a, std::string_view linearFit, int32_t onlyRow) {
    std::vector<Value> args(a.begin(), a.end());
    Value e;
    if (!logOfKnownY(ctx, a[0], args[0])) return args[0];
    const FunctionInfo& f = builtin(findBuiltin(linearFit));
    return exponentiated(f.fn(ctx, std::span<Value>(args)), onlyRow);
}

Value logest(CallContext& ctx, Args a) { return onLogs(ctx, a, "LINEST", 0); }
Value growth(CallContext& ctx, Args a) { return onLogs(ctx, a, "TREND", -1); }

const FunctionInfo kGrowth[] = {
    {"LOGEST", logest, 1, 4, kArrayArgs},
    {"GROWTH", growth, 1, 4, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> growthFunctions() { return kGrowth; }

}  // namespace quorix::sheet::fn
