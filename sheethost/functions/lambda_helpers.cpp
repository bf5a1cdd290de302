#include "sheethost/functions/lambda_helpers.h"

#include <cmath>
#include <vector>

#include "sheethost/functions/args.h"
#include "sheethost/functions/grouping.h"

namespace quorix::sheet::fn {

namespace {

// What one call gives for one element of the result: a single value (an
// array or a range of several cells cannot fill one element).
Value elementResult(const CallContext& ctx, const Value& v) {
    if (v.isRef()) {
        if (!v.ref().single()) return err(ErrorCode::Value);
        const Value& c = ctx.cell(v.ref().sheet, v.ref().r1, v.ref().c1);
        return c.isEmpty() ? Value::number(0) : c;
    }
    if (v.isArray()) return v.matrix().rows == 1 && v.matrix().cols == 1 ? v.matrix().at(0, 0) : err(ErrorCode::Value);
    if (v.isEmpty() || v.isMissing()) return Value::number(0);
    if (v.isAreas()) return err(ErrorCode::Value);
    return v;
}

Value map(CallContext& ctx, std::span<const Value> args, LambdaCaller& fn) {
    if (fn.params() != int(args.size())) return err(ErrorCode::Value);
    std::vector<Grid> grids;
    int32_t rows = 1, cols = 1;
    for (const Value& a : args) {
        if (a.isAreas()) return err(ErrorCode::Value);
        grids.push_back(gridOf(ctx, a));
        rows = std::max(rows, grids.back().rows);
        cols = std::max(cols, grids.back().cols);
    }
    if (int64_t(rows) * cols > kMaxResultCells) return err(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(rows, cols);
    std::vector<Value> params(args.size());
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            bool inside = true;
            for (size_t k = 0; k < grids.size(); ++k) {
                const Grid& g = grids[k];
                if (g.rows == 1 && g.cols == 1) params[k] = g.at(0, 0);
                else if (r < g.rows && c < g.cols) params[k] = g.at(r, c);
                else inside = false;
            }
            m->at(r, c) = inside ? elementResult(ctx, fn.call(params)) : err(ErrorCode::NA);
        }
    return matrixValue(std::move(m));
}

Value reduceOrScan(CallContext& ctx, std::span<const Value> args, LambdaCaller& fn, bool scan) {
    if (fn.params() != 2 || args[1].isAreas()) return err(ErrorCode::Value);
    Value acc = args[0].isRef() ? scalarOf(ctx, args[0]) : args[0];
    Grid g = gridOf(ctx, args[1]);
    if (g.size() > kMaxResultCells) return err(ErrorCode::Num);  // one call per cell, empty ones too
    std::shared_ptr<Matrix> out;
    if (scan) out = std::make_shared<Matrix>(g.rows, g.cols);
    Value params[2];
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            params[0] = acc;
            params[1] = g.at(r, c);
            acc = fn.call(params);
            if (scan) {
                acc = elementResult(ctx, acc);
                out->at(r, c) = acc;
            }
        }
    if (scan) return matrixValue(std::move(out));
    return acc.isRef() && acc.ref().single() ? elementResult(ctx, acc) : acc;
}

Value byRowOrCol(CallContext& ctx, const Value& a, LambdaCaller& fn, bool byRow) {
    if (fn.params() != 1 || a.isAreas()) return err(ErrorCode::Value);
    Grid g = gridOf(ctx, a);
    int32_t count = byRow ? g.rows : g.cols;
    auto out = byRow ? std::make_shared<Matrix>(count, 1) : std::make_shared<Matrix>(1, count);
    for (int32_t k = 0; k < count; ++k) {
        Value slice;
        if (g.isRef) {
            RangeRef rr = g.ref;
            if (byRow) rr.r1 = rr.r2 = g.ref.r1 + k;
            else rr.c1 = rr.c2 = g.ref.c1 + k;
            if (byRow && rr.c2 - rr.c1 + 1 > g.cols) rr.c2 = rr.c1 + g.cols - 1;
            if (!byRow && rr.r2 - rr.r1 + 1 > g.rows) rr.r2 = rr.r1 + g.rows - 1;
            slice = Value::ref(rr);
        } else {
            auto m = byRow ? std::make_shared<Matrix>(1, g.cols) : std::make_shared<Matrix>(g.rows, 1);
            for (int32_t i = 0; i < (byRow ? g.cols : g.rows); ++i)
                m->cells[size_t(i)] = byRow ? g.at(k, i) : g.at(i, k);
            slice = matrixValue(std::move(m));
        }
        out->cells[size_t(k)] = elementResult(ctx, fn.call(std::span<const Value>(&slice, 1)));
    }
    return matrixValue(std::move(out));
}

Value makeArray(CallContext& ctx, std::span<const Value> args, LambdaCaller& fn) {
    double rows, cols;
    Value e;
    if (!numberArg(ctx, args[0], rows, e) || !numberArg(ctx, args[1], cols, e)) return e;
    rows = std::trunc(rows);
    cols = std::trunc(cols);
    if (rows < 1 || cols < 1 || rows > 1048576 || cols > 16384) return err(ErrorCode::Value);
    if (rows * cols > 1e7) return err(ErrorCode::Num);  // beyond what the host holds in one array
    if (fn.params() != 2) return err(ErrorCode::Value);
    auto out = std::make_shared<Matrix>(int32_t(rows), int32_t(cols));
    Value params[2];
    for (int32_t r = 0; r < out->rows; ++r)
        for (int32_t c = 0; c < out->cols; ++c) {
            params[0] = Value::number(r + 1);
            params[1] = Value::number(c + 1);
            out->at(r, c) = elementResult(ctx, fn.call(params));
        }
    return matrixValue(std::move(out));
}

}  // namespace

Value runLambdaHelper(LambdaHelperKind kind, CallContext& ctx, std::span<const Value> args, LambdaCaller& fn) {
    switch (kind) {
    case LambdaHelperKind::Map: return map(ctx, args, fn);
    case LambdaHelperKind::Reduce: return reduceOrScan(ctx, args, fn, false);
    case LambdaHelperKind::Scan: return reduceOrScan(ctx, args, fn, true);
    case LambdaHelperKind::ByRow: return byRowOrCol(ctx, args[0], fn, true);
    case LambdaHelperKind::ByCol: return byRowOrCol(ctx, args[0], fn, false);
    case LambdaHelperKind::MakeArray: return makeArray(ctx, args, fn);
    case LambdaHelperKind::GroupBy: return groupBy(ctx, args, fn);
    case LambdaHelperKind::PivotBy: return pivotBy(ctx, args, fn);
    }
    return err(ErrorCode::Value);
}

}  // namespace quorix::sheet::fn
