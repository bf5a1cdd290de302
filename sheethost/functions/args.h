#pragma once
// Helpers shared by the function families: argument coercion with Excel's
// rules for direct arguments versus values inside ranges and arrays.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "sheethost/calc/coerce.h"
#include "sheethost/calc/context.h"
#include "sheethost/functions/registry.h"
#include "sheethost/model/areas.h"

namespace quorix::sheet::fn {

inline Value err(ErrorCode e) { return Value::error(e); }
inline Value num(double d) { return numberResult(d); }

// A scalar argument (references intersected) as a number / text / boolean.
// On failure `out` holds the error value to return.
bool numberArg(const CallContext& ctx, const Value& v, double& x, Value& out);
bool textArg(const CallContext& ctx, const Value& v, std::string& s, Value& out);
bool boolArg(const CallContext& ctx, const Value& v, bool& b, Value& out);
// An optional argument: missing or absent gives the default.
bool optNumberArg(const CallContext& ctx, std::span<Value> args, size_t i, double def, double& x, Value& out);
bool optBoolArg(const CallContext& ctx, std::span<Value> args, size_t i, bool def, bool& b, Value& out);

// Calls f(const Value& v, bool direct) for every value of the arguments: each
// stored cell of a reference, of every area of a multi-area one (empty cells
// are skipped), each element of an array, and the argument itself when it is
// a scalar (direct).
template <class F>
void forEachValue(const CallContext& ctx, std::span<Value> args, F&& f) {
    for (const Value& a : args) {
        if (a.isRef() || a.isAreas()) {
            for (const RangeRef& r : areasOf(a))
                forEachStoredCell(ctx.workbook, r, [&](const Value& v) { f(v, false); });
        } else if (a.isArray()) {
            for (const Value& v : a.matrix().cells) f(v, false);
        } else {
            f(a, true);
        }
    }
}

// The numbers of SUM-like functions: in ranges and arrays only numbers count;
// direct numbers, booleans and numeric texts count, other direct texts are
// #VALUE!. Returns the first error met (None when there was none).
ErrorCode collectNumbers(const CallContext& ctx, std::span<Value> args, std::vector<double>& out);

// Streams the numbers collectNumbers would gather to f(double); returns the
// first error. SUM-like functions use it to avoid building a vector.
template <class F>
ErrorCode forEachNumber(const CallContext& ctx, std::span<Value> args, F&& f) {
    ErrorCode first = ErrorCode::None;
    for (const Value& a : args) {
        if (a.isRef() || a.isAreas()) {
            for (const RangeRef& r : areasOf(a))
                forEachStoredCell(ctx.workbook, r, [&](const Value& v) {
                    if (v.isNumber()) f(v.num());
                    else if (v.isError() && first == ErrorCode::None) first = v.err();
                });
        } else if (a.isNumber() || a.isBool()) {
            f(a.num());
        } else if (a.isMissing()) {
            f(0.0);
        } else if (a.isArray()) {
            for (const Value& v : a.matrix().cells) {
                if (v.isNumber()) f(v.num());
                else if (v.isError() && first == ErrorCode::None) first = v.err();
            }
        } else if (a.isError()) {
            if (first == ErrorCode::None) first = a.err();
        } else if (a.isText()) {
            double d;
            if (parseNumberText(a.str(), d)) f(d);
            else if (first == ErrorCode::None) first = ErrorCode::Value;
        }
        if (first != ErrorCode::None) return first;
    }
    return first;
}

// Like collectNumbers, for the "A" variants (AVERAGEA ...): texts in ranges count 0, booleans 1.
ErrorCode collectNumbersA(const CallContext& ctx, std::span<Value> args, std::vector<double>& out);

// A 2-D view of a reference or array or scalar argument. A reference's
// cells past the sheet's stored ones are empty: walks visit only the used
// part (usedRows, usedCols(r)) and count the rest, so that a range spanning
// nearly the whole sheet costs what its stored cells cost.
struct Grid {
    const CallContext* ctx = nullptr;
    Value holder;
    const Matrix* m = nullptr;
    RangeRef ref{};
    bool isRef = false;
    int32_t rows = 1, cols = 1;
    int32_t usedRows = 1;  // rows from this one on are empty
    const Value& at(int32_t r, int32_t c) const;
    // How many leading cells of row r can hold values.
    int32_t usedCols(int32_t r) const;
    int64_t size() const { return int64_t(rows) * cols; }
    // How many leading cells of the first column (down) or row can hold values.
    int32_t usedAlong(bool down) const { return down ? usedRows : usedCols(0); }
};
Grid gridOf(const CallContext& ctx, const Value& v);

// The largest array a function builds from the shape of its arguments;
// larger results are #NUM!.
constexpr int64_t kMaxResultCells = 16'000'000;

// Calls f(r, c) for the cells, row by row, where any of the grids (of one
// shape) can hold a value; every other cell is empty in all of them. Returns
// how many cells were visited; stops early when f returns false.
template <class F>
int64_t forEachUsedCell(std::span<const Grid> grids, F&& f) {
    const Grid& g0 = grids.front();
    int32_t rows = 0;
    for (const Grid& g : grids) rows = std::max(rows, std::min(g.usedRows, g0.rows));
    int64_t visited = 0;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t cols = 0;
        for (const Grid& g : grids) cols = std::max(cols, std::min(g.usedCols(r), g0.cols));
        for (int32_t c = 0; c < cols; ++c) {
            ++visited;
            if (!f(r, c)) return visited;
        }
    }
    return visited;
}

// Calls f(i), in increasing order, for the positions i (row by row) of two
// grids of one size read element by element (shapes may differ) where either
// can hold a value; at every other position both are empty. Stops when f
// returns false.
template <class F>
void forEachUsedPosition(const Grid& a, const Grid& b, F&& f) {
    struct Cursor {
        const Grid& g;
        int32_t r = 0, c = -1;
        void next() {
            ++c;
            while (r < g.usedRows && c >= g.usedCols(r)) ++r, c = 0;
        }
        bool done() const { return r >= g.usedRows; }
        int64_t pos() const { return int64_t(r) * g.cols + c; }
    } x{a}, y{b};
    x.next();
    y.next();
    while (!x.done() || !y.done()) {
        const int64_t p = x.done() ? y.pos() : y.done() ? x.pos() : std::min(x.pos(), y.pos());
        if (!f(p)) return;
        if (!x.done() && x.pos() == p) x.next();
        if (!y.done() && y.pos() == p) y.next();
    }
}

// Criteria of SUMIF/COUNTIF and friends: "=x", "<>x", "<5", "abc*", 3, TRUE.
struct Criterion {
    enum class Cmp { Eq, Ne, Lt, Le, Gt, Ge } cmp = Cmp::Eq;
    Value operand;
    bool wildcard = false;
    bool matchesBlank = false;
    bool test(const Value& v) const;
};
Criterion parseCriterion(const Value& c);

// Wildcard match of Excel's '*', '?' and '~', without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// Results for 2-D arrays.
Value matrixValue(std::shared_ptr<Matrix> m);

}  // namespace quorix::sheet::fn
