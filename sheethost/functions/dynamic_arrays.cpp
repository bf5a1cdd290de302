// Functions that build arrays: SEQUENCE, RANDARRAY, SORT, SORTBY, UNIQUE,
// FILTER, the reshaping family (TAKE, DROP, CHOOSECOLS, CHOOSEROWS, VSTACK,
// HSTACK, TOCOL, TOROW) and SINGLE, the implicit-intersection operator `@`.
//
// The spreadsheet answers "nothing to return" (FILTER without a match,
// UNIQUE(..., TRUE) without a single occurrence, an empty stack) with #CALC!;
// this engine's error model has no such kind, so those cases are #VALUE!.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <unordered_map>

#include "sheethost/calc/engine.h"
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/value_order.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;
constexpr int64_t kMaxElements = 16'000'000;

bool given(Args a, size_t i) { return i < a.size() && !a[i].isMissing(); }

// An argument as a matrix of values: a reference's cells (empty ones stay
// empty), an array, or a scalar as 1x1. False with `e` set for errors.
bool matrixArg(const CallContext& ctx, const Value& v, std::shared_ptr<const Matrix>& out, Value& e) {
    if (v.isError()) { e = v; return false; }
    if (v.isAreas()) { e = err(ErrorCode::Value); return false; }
    Value m = v.isRef() ? arrayOf(ctx, v) : v;
    if (m.isError()) { e = m; return false; }
    if (m.isArray()) {
        out = m.matrixPtr();
        return true;
    }
    auto one = std::make_shared<Matrix>(1, 1);
    one->at(0, 0) = m.isMissing() ? Value() : m;
    out = std::move(one);
    return true;
}

// An optional whole-number argument (truncated).
bool intArg(const CallContext& ctx, Args a, size_t i, double def, int64_t& out, Value& e) {
    double x;
    if (!optNumberArg(ctx, a, i, def, x, e)) return false;
    if (!(std::fabs(x) < 9e15)) { e = err(ErrorCode::Num); return false; }
    out = int64_t(std::trunc(x));
    return true;
}

// The order SORT and SORTBY put values in (texts without regard to case);
// empty cells come last whatever the direction.
int sortCompare(const Value& a, const Value& b, bool descending) {
    int ra = sortRank(a), rb = sortRank(b);
    if (ra == 4 || rb == 4) return ra == rb ? 0 : (ra == 4 ? 1 : -1);
    int c = ra != rb ? (ra < rb ? -1 : 1) : ra == 3 ? 0 : compareValues(a, b);
    return descending ? -c : c;
}

struct SortKey {
    std::shared_ptr<const Matrix> values;  // a row or column as long as the lines sorted
    int32_t line = 0;                      // SORT: the row (or column) of `values` holding the key
    bool byLine = false;                   // SORT's keys lie inside the array
    bool descending = false;
};

const Value& keyAt(const SortKey& k, int32_t item, bool byCol) {
    const Matrix& m = *k.values;
    if (k.byLine) return byCol ? m.at(k.line, item) : m.at(item, k.line);
    return m.cells[size_t(item)];
}

// Reorders the rows (or columns) of m stably by the keys.
Value sortLines(const Matrix& m, const std::vector<SortKey>& keys, bool byCol) {
    int32_t count = byCol ? m.cols : m.rows;
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        for (const SortKey& k : keys) {
            int c = sortCompare(keyAt(k, x, byCol), keyAt(k, y, byCol), k.descending);
            if (c != 0) return c < 0;
        }
        return false;
    });
    auto out = std::make_shared<Matrix>(m.rows, m.cols);
    for (int32_t i = 0; i < count; ++i) {
        int32_t from = order[size_t(i)];
        if (byCol)
            for (int32_t r = 0; r < m.rows; ++r) out->at(r, i) = m.at(r, from);
        else
            for (int32_t c = 0; c < m.cols; ++c) out->at(i, c) = m.at(from, c);
    }
    return matrixValue(std::move(out));
}

// A sort order argument: 1 ascending, -1 descending, anything else #VALUE!.
bool orderOf(const Value& v, bool& descending, Value& e) {
    double x;
    ErrorCode code = ErrorCode::None;
    if (v.isMissing() || v.isEmpty()) { descending = false; return true; }
    if (!toNumber(v, x, code)) { e = err(code); return false; }
    if (x != 1 && x != -1) { e = err(ErrorCode::Value); return false; }
    descending = x == -1;
    return true;
}

Value sequence(CallContext& ctx, Args a) {
    int64_t rows, cols;
    double start, step;
    Value e;
    if (!intArg(ctx, a, 0, 1, rows, e) || !intArg(ctx, a, 1, 1, cols, e) || !optNumberArg(ctx, a, 2, 1, start, e) ||
        !optNumberArg(ctx, a, 3, 1, step, e))
        return e;
    if (rows < 1 || cols < 1) return err(ErrorCode::Value);
    if (rows > kMaxRows || cols > kMaxCols || rows * cols > kMaxElements) return err(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(int32_t(rows), int32_t(cols));
    for (size_t i = 0; i < m->cells.size(); ++i) m->cells[i] = num(start + double(i) * step);
    return matrixValue(std::move(m));
}

Value randArray(CallContext& ctx, Args a) {
    int64_t rows, cols;
    double lo, hi;
    bool whole;
    Value e;
    if (!intArg(ctx, a, 0, 1, rows, e) || !intArg(ctx, a, 1, 1, cols, e) || !optNumberArg(ctx, a, 2, 0, lo, e) ||
        !optNumberArg(ctx, a, 3, 1, hi, e) || !optBoolArg(ctx, a, 4, false, whole, e))
        return e;
    if (rows < 1 || cols < 1 || lo > hi) return err(ErrorCode::Value);
    if (whole && (lo != std::floor(lo) || hi != std::floor(hi))) return err(ErrorCode::Value);
    if (rows > kMaxRows || cols > kMaxCols || rows * cols > kMaxElements) return err(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(int32_t(rows), int32_t(cols));
    for (Value& v : m->cells) {
        double u = ctx.engine.random();
        v = num(whole ? lo + std::floor(u * (hi - lo + 1)) : lo + u * (hi - lo));
    }
    return matrixValue(std::move(m));
}

// SORT(array, [sort_index], [sort_order], [by_col]): sort_index and
// sort_order may be arrays of several keys.
Value sort(CallContext& ctx, Args a) {
    std::shared_ptr<const Matrix> m, idx, ord;
    Value e;
    bool byCol;
    if (!matrixArg(ctx, a[0], m, e) || !optBoolArg(ctx, a, 3, false, byCol, e)) return e;
    if (given(a, 1) && !matrixArg(ctx, a[1], idx, e)) return e;
    if (given(a, 2) && !matrixArg(ctx, a[2], ord, e)) return e;
    size_t nIdx = idx ? idx->cells.size() : 1, nOrd = ord ? ord->cells.size() : 1;
    if (nOrd != 1 && nOrd != nIdx) return err(ErrorCode::Value);
    int32_t lines = byCol ? m->rows : m->cols;
    std::vector<SortKey> keys;
    for (size_t k = 0; k < nIdx; ++k) {
        SortKey key;
        key.values = m;
        key.byLine = true;
        double x = 1;
        ErrorCode code = ErrorCode::None;
        if (idx && !toNumber(idx->cells[k], x, code)) return err(code);
        x = std::trunc(x);
        if (x < 1 || x > lines) return err(ErrorCode::Value);
        key.line = int32_t(x) - 1;
        if (ord && !orderOf(ord->cells[nOrd == 1 ? 0 : k], key.descending, e)) return e;
        keys.push_back(std::move(key));
    }
    return sortLines(*m, keys, byCol);
}

// SORTBY(array, by_array1, [order1], by_array2, [order2], ...): every by
// array is one row or one column, all the same way, as long as the array.
Value sortBy(CallContext& ctx, Args a) {
    std::shared_ptr<const Matrix> m;
    Value e;
    if (!matrixArg(ctx, a[0], m, e)) return e;
    std::vector<SortKey> keys;
    int byCol = -1;  // not yet known
    for (size_t i = 1; i < a.size(); i += 2) {
        SortKey key;
        if (!matrixArg(ctx, a[i], key.values, e)) return e;
        const Matrix& k = *key.values;
        int dir;
        if (k.cols == 1 && k.rows == m->rows && !(k.rows == 1 && byCol == 1)) dir = 0;
        else if (k.rows == 1 && k.cols == m->cols) dir = 1;
        else return err(ErrorCode::Value);
        if (byCol >= 0 && dir != byCol) return err(ErrorCode::Value);
        byCol = dir;
        if (i + 1 < a.size()) {
            Value o = a[i + 1].isRef() || a[i + 1].isArray() ? scalarOf(ctx, a[i + 1]) : a[i + 1];
            if (!orderOf(o, key.descending, e)) return e;
        }
        keys.push_back(std::move(key));
    }
    return sortLines(*m, keys, byCol == 1);
}

// Lines compare as UNIQUE sees them: same kinds, texts without regard to case.
bool sameValue(const Value& x, const Value& y) {
    bool ex = x.isEmpty() || x.isMissing(), ey = y.isEmpty() || y.isMissing();
    if (ex || ey) return ex && ey;
    if (x.type() != y.type()) return false;
    if (x.isError()) return x.err() == y.err();
    if (x.isText()) return equalsIgnoreCase(x.str(), y.str());
    return x.num() == y.num();
}

Value unique(CallContext& ctx, Args a) {
    std::shared_ptr<const Matrix> m;
    Value e;
    bool byCol, once;
    if (!matrixArg(ctx, a[0], m, e) || !optBoolArg(ctx, a, 1, false, byCol, e) ||
        !optBoolArg(ctx, a, 2, false, once, e))
        return e;
    int32_t count = byCol ? m->cols : m->rows, width = byCol ? m->rows : m->cols;
    auto at = [&](int32_t line, int32_t k) -> const Value& { return byCol ? m->at(k, line) : m->at(line, k); };
    auto same = [&](int32_t x, int32_t y) {
        for (int32_t k = 0; k < width; ++k)
            if (!sameValue(at(x, k), at(y, k))) return false;
        return true;
    };
    // Lines are bucketed by a hash consistent with sameValue, so large
    // ranges stay linear. seen[d]: how often distinct line d's value occurs.
    auto hashOf = [&](int32_t line) {
        size_t h = 0;
        for (int32_t k = 0; k < width; ++k) {
            const Value& v = at(line, k);
            size_t eh;
            switch (v.type()) {
            case ValueType::Number: eh = std::hash<double>()(v.num() == 0 ? 0.0 : v.num()); break;
            case ValueType::Text: eh = std::hash<std::string>()(lowerText(v.str())); break;
            case ValueType::Bool: eh = 0x9e37 + size_t(v.boolValue()); break;
            case ValueType::Error: eh = 0x7f4a + size_t(v.err()); break;
            default: eh = 0x51ed; break;
            }
            h = h * 1000003u ^ eh;
        }
        return h;
    };
    std::unordered_map<size_t, std::vector<int32_t>> buckets;
    std::vector<int32_t> seen(static_cast<size_t>(count), 0);
    std::vector<int32_t> distinct;
    for (int32_t i = 0; i < count; ++i) {
        auto& bucket = buckets[hashOf(i)];
        int32_t match = -1;
        for (int32_t d : bucket)
            if (same(d, i)) { match = d; break; }
        if (match < 0) {
            match = i;
            bucket.push_back(i);
            distinct.push_back(i);
        }
        ++seen[size_t(match)];
    }
    std::vector<int32_t> keep;
    for (int32_t d : distinct)
        if (!once || seen[size_t(d)] == 1) keep.push_back(d);
    if (keep.empty()) return err(ErrorCode::Value);
    int32_t n = int32_t(keep.size());
    auto out = byCol ? std::make_shared<Matrix>(m->rows, n) : std::make_shared<Matrix>(n, m->cols);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < width; ++k) (byCol ? out->at(k, i) : out->at(i, k)) = at(keep[size_t(i)], k);
    return matrixValue(std::move(out));
}

// FILTER(array, include, [if_empty]): include is one column as tall as the
// array (keeps rows) or one row as wide (keeps columns).
Value filter(CallContext& ctx, Args a) {
    std::shared_ptr<const Matrix> m, inc;
    Value e;
    if (!matrixArg(ctx, a[0], m, e) || !matrixArg(ctx, a[1], inc, e)) return e;
    bool byCol;
    if (inc->cols == 1 && inc->rows == m->rows) byCol = false;
    else if (inc->rows == 1 && inc->cols == m->cols) byCol = true;
    else return err(ErrorCode::Value);
    std::vector<int32_t> keep;
    for (int32_t i = 0; i < int32_t(inc->cells.size()); ++i) {
        const Value& v = inc->cells[size_t(i)];
        bool b = false;
        ErrorCode code = ErrorCode::None;
        if (v.isEmpty()) b = false;
        else if (v.isText()) return err(ErrorCode::Value);
        else if (!toBool(v, b, code)) return err(code);
        if (b) keep.push_back(i);
    }
    if (keep.empty()) {
        if (!given(a, 2)) return err(ErrorCode::Value);
        return a[2].isRef() ? arrayOf(ctx, a[2]) : a[2];
    }
    int32_t n = int32_t(keep.size());
    auto out = byCol ? std::make_shared<Matrix>(m->rows, n) : std::make_shared<Matrix>(n, m->cols);
    for (int32_t i = 0; i < n; ++i) {
        int32_t from = keep[size_t(i)];
        if (byCol)
            for (int32_t r = 0; r < m->rows; ++r) out->at(r, i) = m->at(r, from);
        else
            for (int32_t c = 0; c < m->cols; ++c) out->at(i, c) = m->at(from, c);
    }
    return matrixValue(std::move(out));
}

Value single(CallContext& ctx, Args a) { return scalarOf(ctx, a[0]); }

// The rows and columns of m picked by index lists (0-based).
Value pick(const Matrix& m, const std::vector<int32_t>& rows, const std::vector<int32_t>& cols) {
    if (rows.empty() || cols.empty()) return err(ErrorCode::Value);
    auto out = std::make_shared<Matrix>(int32_t(rows.size()), int32_t(cols.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < cols.size(); ++c) out->at(int32_t(r), int32_t(c)) = m.at(rows[r], cols[c]);
    return matrixValue(std::move(out));
}

std::vector<int32_t> lineRange(int32_t from, int32_t to) {
    std::vector<int32_t> v;
    for (int32_t i = from; i < to; ++i) v.push_back(i);
    return v;
}

// TAKE's and DROP's count along one dimension of `size`: the kept lines.
bool takeLines(const CallContext& ctx, Args a, size_t i, int32_t size, bool drop, std::vector<int32_t>& out, Value& e) {
    if (!given(a, i)) {
        out = lineRange(0, size);
        return true;
    }
    int64_t n;
    if (!intArg(ctx, a, i, 0, n, e)) return false;
    int64_t k = std::min<int64_t>(std::llabs(n), size);
    if (!drop && n == 0) { e = err(ErrorCode::Value); return false; }
    if (drop) out = n >= 0 ? lineRange(int32_t(k), size) : lineRange(0, size - int32_t(k));
    else out = n > 0 ? lineRange(0, int32_t(k)) : lineRange(size - int32_t(k), size);
    return true;
}

Value takeOrDrop(CallContext& ctx, Args a, bool drop) {
    std::shared_ptr<const Matrix> m;
    Value e;
    std::vector<int32_t> rows, cols;
    if (!matrixArg(ctx, a[0], m, e) || !takeLines(ctx, a, 1, m->rows, drop, rows, e) ||
        !takeLines(ctx, a, 2, m->cols, drop, cols, e))
        return e;
    return pick(*m, rows, cols);
}
Value take(CallContext& ctx, Args a) { return takeOrDrop(ctx, a, false); }
Value drop(CallContext& ctx, Args a) { return takeOrDrop(ctx, a, true); }

// CHOOSECOLS / CHOOSEROWS: 1-based indices, negative ones from the end; an
// argument may hold several.
Value chooseLines(CallContext& ctx, Args a, bool byCol) {
    std::shared_ptr<const Matrix> m;
    Value e;
    if (!matrixArg(ctx, a[0], m, e)) return e;
    int32_t size = byCol ? m->cols : m->rows;
    std::vector<int32_t> picked;
    for (size_t i = 1; i < a.size(); ++i) {
        std::shared_ptr<const Matrix> idx;
        if (!matrixArg(ctx, a[i], idx, e)) return e;
        for (const Value& v : idx->cells) {
            double x;
            ErrorCode code = ErrorCode::None;
            if (!toNumber(v, x, code)) return err(code);
            x = std::trunc(x);
            if (x == 0 || std::fabs(x) > size) return err(ErrorCode::Value);
            picked.push_back(x > 0 ? int32_t(x) - 1 : size + int32_t(x));
        }
    }
    return byCol ? pick(*m, lineRange(0, m->rows), picked) : pick(*m, picked, lineRange(0, m->cols));
}
Value chooseCols(CallContext& ctx, Args a) { return chooseLines(ctx, a, true); }
Value chooseRows(CallContext& ctx, Args a) { return chooseLines(ctx, a, false); }

// VSTACK / HSTACK: the arguments one after another; shorter ones are padded with #N/A.
Value stack(CallContext& ctx, Args a, bool vertical) {
    std::vector<std::shared_ptr<const Matrix>> parts;
    Value e;
    int64_t along = 0, across = 0;
    for (const Value& v : a) {
        std::shared_ptr<const Matrix> m;
        if (!matrixArg(ctx, v, m, e)) return e;
        along += vertical ? m->rows : m->cols;
        across = std::max<int64_t>(across, vertical ? m->cols : m->rows);
        parts.push_back(std::move(m));
    }
    if (along * across > kMaxElements || along > (vertical ? kMaxRows : kMaxCols)) return err(ErrorCode::Num);
    auto out = vertical ? std::make_shared<Matrix>(int32_t(along), int32_t(across))
                        : std::make_shared<Matrix>(int32_t(across), int32_t(along));
    int32_t at = 0;
    for (const auto& m : parts) {
        int32_t len = vertical ? m->rows : m->cols;
        for (int32_t i = 0; i < len; ++i)
            for (int32_t k = 0; k < int32_t(across); ++k) {
                bool inside = k < (vertical ? m->cols : m->rows);
                Value v = !inside ? err(ErrorCode::NA) : vertical ? m->at(i, k) : m->at(k, i);
                (vertical ? out->at(at + i, k) : out->at(k, at + i)) = std::move(v);
            }
        at += len;
    }
    return matrixValue(std::move(out));
}
Value vstack(CallContext& ctx, Args a) { return stack(ctx, a, true); }
Value hstack(CallContext& ctx, Args a) { return stack(ctx, a, false); }

// TOCOL / TOROW(array, [ignore], [scan_by_column]): ignore 1 skips blanks,
// 2 errors, 3 both.
Value flatten(CallContext& ctx, Args a, bool toCol) {
    std::shared_ptr<const Matrix> m;
    Value e;
    int64_t ignore;
    bool byCol;
    if (!matrixArg(ctx, a[0], m, e) || !intArg(ctx, a, 1, 0, ignore, e) || !optBoolArg(ctx, a, 2, false, byCol, e))
        return e;
    if (ignore < 0 || ignore > 3) return err(ErrorCode::Value);
    std::vector<Value> kept;
    int32_t outer = byCol ? m->cols : m->rows, inner = byCol ? m->rows : m->cols;
    for (int32_t i = 0; i < outer; ++i)
        for (int32_t k = 0; k < inner; ++k) {
            const Value& v = byCol ? m->at(k, i) : m->at(i, k);
            if (((ignore & 1) && v.isEmpty()) || ((ignore & 2) && v.isError())) continue;
            kept.push_back(v);
        }
    if (kept.empty()) return err(ErrorCode::Value);
    int32_t n = int32_t(kept.size());
    auto out = toCol ? std::make_shared<Matrix>(n, 1) : std::make_shared<Matrix>(1, n);
    out->cells = std::move(kept);
    return matrixValue(std::move(out));
}
Value tocol(CallContext& ctx, Args a) { return flatten(ctx, a, true); }
Value torow(CallContext& ctx, Args a) { return flatten(ctx, a, false); }

const FunctionInfo kDynamicArrays[] = {
    {"CHOOSECOLS", chooseCols, 2, kManyArgs, kArrayArgs},
    {"CHOOSEROWS", chooseRows, 2, kManyArgs, kArrayArgs},
    {"DROP", drop, 2, 3, kArrayArgs},
    {"FILTER", filter, 2, 3, kArrayArgs},
    {"HSTACK", hstack, 1, kManyArgs, kArrayArgs},
    {"RANDARRAY", randArray, 0, 5, kVolatile, FunctionCategory::MathTrig},
    {"SEQUENCE", sequence, 1, 4, 0, FunctionCategory::MathTrig},
    {"SINGLE", single, 1, 1, 0},
    {"SORT", sort, 1, 4, kArrayArgs},
    {"SORTBY", sortBy, 2, kManyArgs, kArrayArgs},
    {"TAKE", take, 2, 3, kArrayArgs},
    {"TOCOL", tocol, 1, 3, kArrayArgs},
    {"TOROW", torow, 1, 3, kArrayArgs},
    {"UNIQUE", unique, 1, 3, kArrayArgs},
    {"VSTACK", vstack, 1, kManyArgs, kArrayArgs},
};

}  // namespace

std::span<const FunctionInfo> dynamicArrayFunctions() { return kDynamicArrays; }

}  // namespace quorix::sheet::fn
