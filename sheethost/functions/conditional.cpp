// The functions that select cells by criteria: SUMIF(S), AVERAGEIF(S), COUNTIF(S).
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// SUMIF(range, criterion, [sum_range]) and AVERAGEIF share this walk.
Value conditional(CallContext& ctx, Args a, bool average) {
    if (!a[0].isRef() && !a[0].isArray()) return err(ErrorCode::Value);
    Grid range = gridOf(ctx, a[0]);
    Value cv = scalarOf(ctx, a[1]);
    if (cv.isError()) return cv;
    Criterion cr = parseCriterion(cv);
    Grid target = range;
    if (a.size() > 2 && !a[2].isMissing()) {
        if (!a[2].isRef()) return err(ErrorCode::Value);
        RangeRef t = a[2].ref();
        t.r2 = t.r1 + range.rows - 1;
        t.c2 = t.c1 + range.cols - 1;
        target = gridOf(ctx, Value::ref(t));
        target.rows = range.rows;
        target.cols = range.cols;
    }
    double total = 0;
    int64_t count = 0;
    Value error;
    // An empty target cell adds nothing: only the used cells count.
    const Grid grids[] = {range, target};
    forEachUsedCell(grids, [&](int32_t r, int32_t c) {
        if (!cr.test(range.at(r, c))) return true;
        const Value& v = target.at(r, c);
        if (v.isError()) {
            error = v;
            return false;
        }
        if (v.isNumber()) {
            total += v.num();
            ++count;
        }
        return true;
    });
    if (error.isError()) return error;
    if (average) return count ? num(total / double(count)) : err(ErrorCode::Div0);
    return num(total);
}
Value sumif(CallContext& ctx, Args a) { return conditional(ctx, a, false); }
Value averageif(CallContext& ctx, Args a) { return conditional(ctx, a, true); }

// SUMIFS / AVERAGEIFS / COUNTIFS: `first` is the index of the first range/criterion pair.
Value multiConditional(CallContext& ctx, std::span<Value> a, size_t first, int kind) {
    if ((a.size() - first) % 2 != 0 || a.size() < first + 2) return err(ErrorCode::Value);
    std::vector<Grid> ranges;
    std::vector<Criterion> crits;
    for (size_t i = first; i < a.size(); i += 2) {
        if (!a[i].isRef() && !a[i].isArray()) return err(ErrorCode::Value);
        ranges.push_back(gridOf(ctx, a[i]));
        Value cv = scalarOf(ctx, a[i + 1]);
        if (cv.isError()) return cv;
        crits.push_back(parseCriterion(cv));
    }
    int32_t rows = ranges[0].rows, cols = ranges[0].cols;
    for (const auto& g : ranges)
        if (g.rows != rows || g.cols != cols) return err(ErrorCode::Value);
    Grid target = ranges[0];
    if (kind != 2) {
        if (!a[0].isRef() && !a[0].isArray()) return err(ErrorCode::Value);
        target = gridOf(ctx, a[0]);
        if (target.rows != rows || target.cols != cols) return err(ErrorCode::Value);
    }
    double total = 0, best = 0;
    int64_t count = 0;
    Value error;
    std::vector<Grid> grids = ranges;
    grids.push_back(target);
    const int64_t visited = forEachUsedCell(grids, [&](int32_t r, int32_t c) {
        bool ok = true;
        for (size_t k = 0; k < ranges.size() && ok; ++k) ok = crits[k].test(ranges[k].at(r, c));
        if (!ok) return true;
        if (kind == 2) {
            ++count;
            return true;
        }
        const Value& v = target.at(r, c);
        if (v.isError()) {
            error = v;
            return false;
        }
        if (!v.isNumber()) return true;
        if (kind >= 3 && (count == 0 || (kind == 3 ? v.num() > best : v.num() < best))) best = v.num();  // MAXIFS / MINIFS
        total += v.num();
        ++count;
        return true;
    });
    if (error.isError()) return error;
    if (kind == 2) {  // the cells past the used part are empty in every range
        bool emptyMatches = true;
        for (const Criterion& cr : crits) emptyMatches = emptyMatches && cr.test(Value());
        if (emptyMatches) count += int64_t(rows) * cols - visited;
    }
    if (kind >= 3) return num(count ? best : 0);
    if (kind == 2) return num(double(count));
    if (kind == 1) return count ? num(total / double(count)) : err(ErrorCode::Div0);
    return num(total);
}

Value sumifs(CallContext& ctx, Args a) { return multiConditional(ctx, a, 1, 0); }
Value averageifs(CallContext& ctx, Args a) { return multiConditional(ctx, a, 1, 1); }
Value countifs(CallContext& ctx, Args a) { return multiConditional(ctx, a, 0, 2); }
Value maxifs(CallContext& ctx, Args a) { return multiConditional(ctx, a, 1, 3); }
Value minifs(CallContext& ctx, Args a) { return multiConditional(ctx, a, 1, 4); }

Value countif(CallContext& ctx, Args a) {
    if (!a[0].isRef() && !a[0].isArray()) return err(ErrorCode::Value);
    Grid range = gridOf(ctx, a[0]);
    Value cv = scalarOf(ctx, a[1]);
    if (cv.isError()) return cv;
    Criterion cr = parseCriterion(cv);
    int64_t n = 0;
    const int64_t visited = forEachUsedCell({&range, 1}, [&](int32_t r, int32_t c) {
        n += cr.test(range.at(r, c));
        return true;
    });
    if (cr.test(Value())) n += range.size() - visited;  // the empty cells past the used part
    return num(double(n));
}

const FunctionInfo kConditional[] = {
    {"SUMIF", sumif, 2, 3, 0, FunctionCategory::MathTrig},
    {"SUMIFS", sumifs, 3, kManyArgs, 0, FunctionCategory::MathTrig},
    {"AVERAGEIF", averageif, 2, 3, 0},
    {"AVERAGEIFS", averageifs, 3, kManyArgs, 0},
    {"COUNTIF", countif, 2, 2, 0},
    {"COUNTIFS", countifs, 2, kManyArgs, 0},
    {"MAXIFS", maxifs, 3, kManyArgs, 0},
    {"MINIFS", minifs, 3, kManyArgs, 0},
};

}  // namespace

std::span<const FunctionInfo> conditionalFunctions() { return kConditional; }

}  // namespace quorix::sheet::fn
