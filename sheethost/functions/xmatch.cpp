// XMATCH: the position of a value in a row or column, with XLOOKUP's match
// and search modes. The binary search modes give the answers of a search on
// sorted data; they search the data like the linear ones (through the
// vector's index where it has one, functions/lookup_index.h).
#include <optional>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/lookup_index.h"
#include "sheethost/functions/value_order.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// ix: the index of the vector, null to walk it.
Value position(const Value& needle0, const Grid& g, const LookupIndex* ix, const Workbook& wb, int mode, int search) {
    Value needle = needle0.isEmpty() || needle0.isMissing() ? Value::number(0) : needle0;
    if (needle.isError()) return needle;
    bool byRow = g.cols == 1;
    int32_t count = g.usedAlong(byRow);  // empty cells never match
    auto get = [&](int32_t k) -> const Value& { return byRow ? g.at(k, 0) : g.at(0, k); };
    int32_t found = -1;
    bool reverse = search == -1;
    if (ix && mode != 2 && ix->answers(needle)) {
        found = ix->exact(wb, needle, reverse);
        if (found >= 0) return Value::number(found + 1);
        std::optional<int32_t> near = mode == 0 ? -1 : ix->nearest(wb, needle, mode, reverse);
        if (near) return *near < 0 ? err(ErrorCode::NA) : Value::number(*near + 1);
    }
    for (int32_t step = 0; step < count; ++step) {
        int32_t k = reverse ? count - 1 - step : step;
        const Value& v = get(k);
        if (lookupClass(v) != lookupClass(needle)) continue;
        bool hit = mode == 2 && needle.isText() ? wildcardMatch(needle.str(), v.str()) : compareValues(v, needle) == 0;
        if (hit) return Value::number(k + 1);
        if (mode == -1 || mode == 1) {
            int c = compareValues(v, needle);
            bool better = found < 0 || (mode == -1 ? compareValues(v, get(found)) > 0 : compareValues(v, get(found)) < 0);
            if ((mode == -1 ? c < 0 : c > 0) && better) found = k;
        }
    }
    return found < 0 ? err(ErrorCode::NA) : Value::number(found + 1);
}

Value xmatch(CallContext& ctx, Args a) {
    double modeD, searchD;
    Value e;
    if (!optNumberArg(ctx, a, 2, 0, modeD, e) || !optNumberArg(ctx, a, 3, 1, searchD, e)) return e;
    int mode = int(modeD), search = int(searchD);
    if (mode != modeD || mode < -1 || mode > 2 || search != searchD || search == 0 || search < -2 || search > 2)
        return err(ErrorCode::Value);
    if (a[1].isAreas() || a[1].isError()) return a[1].isError() ? a[1] : err(ErrorCode::Value);
    Grid g = gridOf(ctx, a[1]);
    if (g.rows != 1 && g.cols != 1) return err(ErrorCode::Value);
    const bool byRow = g.cols == 1;
    const LookupIndex* ix = lookupIndexFor(ctx, g, byRow, g.usedAlong(byRow));
    // One cell is one needle, looked up without building an array of it.
    if (a[0].isRef() && a[0].ref().single())
        return position(ctx.cell(a[0].ref().sheet, a[0].ref().r1, a[0].ref().c1), g, ix, ctx.workbook, mode, search);
    Value needles = a[0].isRef() ? arrayOf(ctx, a[0]) : a[0];
    if (!needles.isArray()) return position(needles, g, ix, ctx.workbook, mode, search);
    auto m = std::make_shared<Matrix>(needles.matrix().rows, needles.matrix().cols);
    for (size_t i = 0; i < m->cells.size(); ++i)
        m->cells[i] = position(needles.matrix().cells[i], g, ix, ctx.workbook, mode, search);
    return matrixValue(std::move(m));
}

const FunctionInfo kXmatch[] = {
    {"XMATCH", xmatch, 2, 4, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> xmatchFunctions() { return kXmatch; }

}  // namespace quorix::sheet::fn
