#include <cmath>
#include <optional>

#include "sheethost/calc/engine.h"
#include "sheethost/formula/r1c1.h"
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/lookup_index.h"
#include "sheethost/functions/value_order.h"
#include "sheethost/model/areas.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

bool exactMatch(const Value& needle, const Value& v, bool wildcards) {
    if (lookupClass(needle) != lookupClass(v) || lookupClass(v) < 0) return false;
    if (needle.isText() && wildcards) return wildcardMatch(needle.str(), v.str());
    return compareValues(needle, v) == 0;
}

bool hasWildcards(const Value& needle) {
    return needle.isText() && needle.str().find_first_of("*?~") != std::string::npos;
}

// Position of needle in a vector (a 1-D view of a grid), Excel's MATCH rules.
// type 1: last item <= needle in ascending data; -1: last item >= needle in
// descending data; 0: first exact match. -1 when not found.
template <class Get>
int32_t findIn(const Value& needle, int32_t count, Get get, int type) {
    if (type == 0 && needle.isNumber()) {  // the common case, without the general comparison
        double x = needle.num();
        for (int32_t i = 0; i < count; ++i) {
            const Value& v = get(i);
            if (v.isNumber() && (v.num() == x || std::fabs(v.num() - x) <= 1e-15 * std::max(std::fabs(x), std::fabs(v.num()))))
                return i;
        }
        return -1;
    }
    if (type == 0) {
        bool wild = hasWildcards(needle);
        for (int32_t i = 0; i < count; ++i)
            if (exactMatch(needle, get(i), wild)) return i;
        return -1;
    }
    // Approximate matches walk the data in order and stop at the first value
    // past the needle, as sorted data would have it; other types are skipped.
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        const Value& v = get(i);
        if (lookupClass(v) != lookupClass(needle)) continue;
        int c = compareValues(v, needle);
        if (c == 0 && type < 0) return i;
        if (type > 0 ? c > 0 : c < 0) break;
        found = i;
    }
    return found;
}

// findIn over the first `count` cells of a grid's first column (down) or
// row, through the vector's index where it has one.
int32_t findInGrid(const CallContext& ctx, const Value& needle, const Grid& g, bool down, int32_t count, int type) {
    const LookupIndex* ix = lookupIndexFor(ctx, g, down, count);
    if (ix && ix->answers(needle) && !(type == 0 && hasWildcards(needle)))
        return type == 0 ? ix->exact(ctx.workbook, needle, false) : ix->approximate(ctx.workbook, needle, type);
    return findIn(needle, count, [&](int32_t k) -> const Value& { return down ? g.at(k, 0) : g.at(0, k); }, type);
}

Value scalarNeedle(CallContext& ctx, const Value& v) {
    Value s = scalarOf(ctx, v);
    return s.isEmpty() ? Value::number(0) : s;
}

Value match(CallContext& ctx, Args a) {
    Value needle = scalarNeedle(ctx, a[0]);
    if (needle.isError()) return needle;
    double t = 1;
    Value e;
    if (!optNumberArg(ctx, a, 2, 1, t, e)) return e;
    Grid g = gridOf(ctx, a[1]);
    if (g.rows != 1 && g.cols != 1) return err(ErrorCode::NA);
    bool byRow = g.cols == 1;
    int32_t count = g.usedAlong(byRow);  // empty cells never match
    int type = t > 0 ? 1 : (t < 0 ? -1 : 0);
    int32_t i = findInGrid(ctx, needle, g, byRow, count, type);
    return i < 0 ? err(ErrorCode::NA) : Value::number(i + 1);
}

Value vhlookup(CallContext& ctx, Args a, bool vertical) {
    Value needle = scalarNeedle(ctx, a[0]);
    if (needle.isError()) return needle;
    double idx;
    Value e;
    if (!numberArg(ctx, a[2], idx, e)) return e;
    bool approx;
    if (!optBoolArg(ctx, a, 3, true, approx, e)) return e;
    Grid g = gridOf(ctx, a[1]);
    int32_t k = int32_t(std::trunc(idx));
    if (k < 1) return err(ErrorCode::Value);
    if (k > (vertical ? g.cols : g.rows)) return err(ErrorCode::Ref);
    int32_t count = g.usedAlong(vertical);
    int32_t i = findInGrid(ctx, needle, g, vertical, count, approx ? 1 : 0);
    if (i < 0) return err(ErrorCode::NA);
    Value v = vertical ? g.at(i, k - 1) : g.at(k - 1, i);
    return v.isEmpty() ? Value::number(0) : v;
}
Value vlookup(CallContext& ctx, Args a) { return vhlookup(ctx, a, true); }
Value hlookup(CallContext& ctx, Args a) { return vhlookup(ctx, a, false); }

Value lookup(CallContext& ctx, Args a) {
    Value needle = scalarNeedle(ctx, a[0]);
    if (needle.isError()) return needle;
    Grid g = gridOf(ctx, a[1]);
    if (a.size() == 2) {
        bool vertical = g.rows >= g.cols;  // search the first column of a tall table, else the first row
        int32_t count = g.usedAlong(vertical);
        int32_t i = findInGrid(ctx, needle, g, vertical, count, 1);
        if (i < 0) return err(ErrorCode::NA);
        Value v = vertical ? g.at(i, g.cols - 1) : g.at(g.rows - 1, i);
        return v.isEmpty() ? Value::number(0) : v;
    }
    bool byRow = g.rows >= g.cols;  // a block searches its first column (tall) or first row
    int32_t count = g.usedAlong(byRow);
    int32_t i = findInGrid(ctx, needle, g, byRow, count, 1);
    if (i < 0) return err(ErrorCode::NA);
    Grid r = gridOf(ctx, a[2]);
    bool rByRow = r.cols == 1;
    if (r.rows != 1 && r.cols != 1) return err(ErrorCode::NA);
    if (rByRow ? i >= r.rows : i >= r.cols) {
        if (!a[2].isRef()) return err(ErrorCode::NA);
        // The result vector extends as far as needed, as a reference may.
    }
    Value v = a[2].isRef() ? ctx.cell(a[2].ref().sheet, a[2].ref().r1 + (rByRow ? i : 0), a[2].ref().c1 + (rByRow ? 0 : i))
                           : (rByRow ? r.at(i, 0) : r.at(0, i));
    return v.isEmpty() ? Value::number(0) : v;
}

// INDEX(reference, row, col, area): the area picks one area of a multi-area
// or 3-D reference (one area per sheet); anything else has only area 1.
Value index(CallContext& ctx, Args a) {
    Value src = a[0];
    if (src.isError()) return src;
    double rd = 0, cd = 0, area = 1;
    Value e;
    if (!optNumberArg(ctx, a, 1, 0, rd, e) || !optNumberArg(ctx, a, 2, 0, cd, e) || !optNumberArg(ctx, a, 3, 1, area, e))
        return e;
    int32_t k = int32_t(std::trunc(area));
    if (k < 1) return err(ErrorCode::Value);
    if (auto areas = areasOf(src); !areas.empty()) {
        if (size_t(k) > areas.size()) return err(ErrorCode::Ref);
        src = Value::ref(areas[size_t(k) - 1]);
    } else if (k != 1) {
        return err(ErrorCode::Ref);
    }
    // A reference gives a reference: one address computation, by its whole
    // size (a whole column reaches past the cells stored), reading no cell.
    Grid g;
    if (!src.isRef()) g = gridOf(ctx, src);
    const int32_t rows = src.isRef() ? src.ref().rows() : g.rows, cols = src.isRef() ? src.ref().cols() : g.cols;
    int32_t r = int32_t(std::trunc(rd)), c = int32_t(std::trunc(cd));
    if (r < 0 || c < 0) return err(ErrorCode::Value);
    bool colGiven = a.size() > 2 && !a[2].isMissing();
    if (!colGiven && rows == 1 && cols > 1) {  // one index into a single row
        c = r;
        r = 1;
    }
    if (r > rows || c > cols) return err(ErrorCode::Ref);
    int32_t r1 = r == 0 ? 0 : r - 1, r2 = r == 0 ? rows - 1 : r - 1;
    int32_t c1 = c == 0 ? 0 : c - 1, c2 = c == 0 ? cols - 1 : c - 1;
    if (src.isRef()) {
        const RangeRef& ref = src.ref();
        return Value::ref(RangeRef{ref.sheet, ref.r1 + r1, ref.c1 + c1, ref.r1 + r2, ref.c1 + c2});
    }
    if (r1 == r2 && c1 == c2) return g.at(r1, c1);
    auto m = std::make_shared<Matrix>(r2 - r1 + 1, c2 - c1 + 1);
    for (int32_t i = r1; i <= r2; ++i)
        for (int32_t j = c1; j <= c2; ++j) m->at(i - r1, j - c1) = g.at(i, j);
    return Value::array(std::move(m));
}

Value rowCol(CallContext& ctx, Args a, bool row) {
    if (a.empty() || a[0].isMissing()) return Value::number((row ? ctx.caller.row : ctx.caller.col) + 1);
    if (!a[0].isRef()) return err(ErrorCode::Value);
    const RangeRef& r = a[0].ref();
    int32_t n = row ? r.rows() : r.cols();
    if (n == 1 || !ctx.arrayMode) return Value::number((row ? r.r1 : r.c1) + 1);
    auto m = row ? std::make_shared<Matrix>(n, 1) : std::make_shared<Matrix>(1, n);
    for (int32_t i = 0; i < n; ++i) m->cells[size_t(i)] = Value::number((row ? r.r1 : r.c1) + i + 1);
    return Value::array(std::move(m));
}
Value row(CallContext& ctx, Args a) { return rowCol(ctx, a, true); }
Value column(CallContext& ctx, Args a) { return rowCol(ctx, a, false); }

// A reference of several areas has no one size.
Value rows(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    if (a[0].isAreas()) return err(ErrorCode::Ref);
    if (a[0].isRef()) return Value::number(a[0].ref().rows());
    return Value::number(gridOf(ctx, a[0]).rows);
}
Value columns(CallContext& ctx, Args a) {
    if (a[0].isError()) return a[0];
    if (a[0].isAreas()) return err(ErrorCode::Ref);
    if (a[0].isRef()) return Value::number(a[0].ref().cols());
    return Value::number(gridOf(ctx, a[0]).cols);
}

Value areas(CallContext&, Args a) {
    if (a[0].isError()) return a[0];
    auto list = areasOf(a[0]);
    return list.empty() ? err(ErrorCode::Value) : Value::number(double(list.size()));
}

Value offset(CallContext& ctx, Args a) {
    if (!a[0].isRef()) return a[0].isError() ? a[0] : err(ErrorCode::Value);
    const RangeRef& base = a[0].ref();
    double dr, dc, h, w;
    Value e;
    if (!numberArg(ctx, a[1], dr, e) || !numberArg(ctx, a[2], dc, e) ||
        !optNumberArg(ctx, a, 3, base.rows(), h, e) || !optNumberArg(ctx, a, 4, base.cols(), w, e))
        return e;
    int64_t r1 = base.r1 + int64_t(std::trunc(dr)), c1 = base.c1 + int64_t(std::trunc(dc));
    int64_t hh = int64_t(std::trunc(h)), ww = int64_t(std::trunc(w));
    if (hh == 0 || ww == 0) return err(ErrorCode::Ref);
    int64_t r2 = hh > 0 ? r1 + hh - 1 : r1, c2 = ww > 0 ? c1 + ww - 1 : c1;
    if (hh < 0) r1 = r1 + hh + 1;
    if (ww < 0) c1 = c1 + ww + 1;
    if (r1 < 0 || c1 < 0 || r2 >= kMaxRows || c2 >= kMaxCols) return err(ErrorCode::Ref);
    return Value::ref(RangeRef{base.sheet, int32_t(r1), int32_t(c1), int32_t(r2), int32_t(c2)});
}

Value indirect(CallContext& ctx, Args a) {
    std::string text;
    Value e;
    if (!textArg(ctx, a[0], text, e)) return e;
    bool a1;
    if (!optBoolArg(ctx, a, 1, true, a1, e)) return e;
    auto r = a1 ? parseRangeText(text) : parseR1C1(text, ctx.caller.row, ctx.caller.col);
    if (!r) return err(ErrorCode::Ref);
    int32_t sheet = r->sheet.empty() ? ctx.caller.sheet : ctx.workbook.findSheet(r->sheet);
    if (sheet < 0) return err(ErrorCode::Ref);
    return Value::ref(RangeRef{sheet, r->r1, r->c1, r->r2, r->c2});
}

Value address(CallContext& ctx, Args a) {
    double r, c, absKind;
    Value e;
    if (!numberArg(ctx, a[0], r, e) || !numberArg(ctx, a[1], c, e) || !optNumberArg(ctx, a, 2, 1, absKind, e)) return e;
    bool a1;
    if (!optBoolArg(ctx, a, 3, true, a1, e)) return e;
    int32_t row = int32_t(std::trunc(r)), col = int32_t(std::trunc(c)), k = int32_t(absKind);
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxCols || k < 1 || k > 4) return err(ErrorCode::Value);
    bool absRow = k == 1 || k == 2, absCol = k == 1 || k == 3;
    std::string out;
    if (a1) {
        out = (absCol ? "$" : "") + columnName(col - 1) + (absRow ? "$" : "") + std::to_string(row);
    } else {
        out = "R" + (absRow ? std::to_string(row) : "[" + std::to_string(row) + "]") + "C" +
              (absCol ? std::to_string(col) : "[" + std::to_string(col) + "]");
    }
    if (a.size() > 4 && !a[4].isMissing()) {
        std::string sheet;
        if (!textArg(ctx, a[4], sheet, e)) return e;
        bool plain = true;
        for (char ch : sheet) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
        out = (plain ? sheet : "'" + sheet + "'") + "!" + out;
    }
    return Value::text(out);
}

// XLOOKUP(needle, lookup, result, [if_not_found], [match_mode], [search_mode]).
Value xlookup(CallContext& ctx, Args a) {
    Value needle = scalarNeedle(ctx, a[0]);
    if (needle.isError()) return needle;
    double mode = 0, search = 1;
    Value e;
    if (!optNumberArg(ctx, a, 4, 0, mode, e) || !optNumberArg(ctx, a, 5, 1, search, e)) return e;
    Grid g = gridOf(ctx, a[1]);
    if (g.rows != 1 && g.cols != 1) return err(ErrorCode::Value);
    bool byRow = g.cols == 1;
    int32_t count = g.usedAlong(byRow);  // empty cells never match
    auto get = [&](int32_t k) -> const Value& { return byRow ? g.at(k, 0) : g.at(0, k); };
    bool reverse = search < 0;
    const bool nearest = mode == -1 || mode == 1;
    std::optional<int32_t> indexed;
    if (const LookupIndex* ix = mode == 2 ? nullptr : lookupIndexFor(ctx, g, byRow, count); ix && ix->answers(needle)) {
        indexed = ix->exact(ctx.workbook, needle, reverse);
        if (*indexed < 0 && nearest) indexed = ix->nearest(ctx.workbook, needle, int(mode), reverse);
    }
    int32_t found = indexed.value_or(-1);
    for (int32_t step = 0; !indexed && step < count; ++step) {
        int32_t k = reverse ? count - 1 - step : step;
        const Value& v = get(k);
        if (mode == 2 ? (needle.isText() && v.isText() && wildcardMatch(needle.str(), v.str())) : exactMatch(needle, v, false)) {
            found = k;
            break;
        }
        if (nearest && lookupClass(v) == lookupClass(needle)) {
            int c = compareValues(v, needle);
            bool better = found < 0 || (mode == -1 ? compareValues(v, get(found)) > 0 : compareValues(v, get(found)) < 0);
            if ((mode == -1 ? c < 0 : c > 0) && better) found = k;
        }
    }
    if (found < 0) {
        if (a.size() > 3 && !a[3].isMissing()) return a[3].isRef() ? scalarOf(ctx, a[3]) : a[3];
        return err(ErrorCode::NA);
    }
    if (a[2].isRef()) {
        RangeRef r = a[2].ref();
        if (byRow) { if (found >= r.rows()) return err(ErrorCode::Value); r.r1 = r.r2 = r.r1 + found; }
        else { if (found >= r.cols()) return err(ErrorCode::Value); r.c1 = r.c2 = r.c1 + found; }
        return Value::ref(r);
    }
    Grid res = gridOf(ctx, a[2]);
    if (byRow ? found >= res.rows : found >= res.cols) return err(ErrorCode::Value);
    return byRow ? res.at(found, 0) : res.at(0, found);
}

const FunctionInfo kLookup[] = {
    {"XLOOKUP", xlookup, 3, 6, kArrayArgs},
    {"MATCH", match, 2, 3, kArrayArgs},
    {"VLOOKUP", vlookup, 3, 4, kArrayArgs},
    {"HLOOKUP", hlookup, 3, 4, kArrayArgs},
    {"LOOKUP", lookup, 2, 3, kArrayArgs},
    {"INDEX", index, 1, 4, kArrayArgs | kMultiArea},
    {"AREAS", areas, 1, 1, kMultiArea},
    {"ROW", row, 0, 1, 0},
    {"COLUMN", column, 0, 1, 0},
    {"ROWS", rows, 1, 1, kArrayArgs | kMultiArea},
    {"COLUMNS", columns, 1, 1, kArrayArgs | kMultiArea},
    {"OFFSET", offset, 3, 5, kDynamicRef},
    {"INDIRECT", indirect, 1, 2, kDynamicRef | kVolatile},
    {"ADDRESS", address, 2, 5, 0},
};

}  // namespace

std::span<const FunctionInfo> lookupFunctions() { return kLookup; }

}  // namespace quorix::sheet::fn
