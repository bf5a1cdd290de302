/*
 * Implements GROUPBY and PIVOTBY. Fields, values and an optional filter are turned into matrices,
 * and the kept rows are split into a tree of groups, one field per level. The caller's lambda
 * reduces each group's value columns, and the tree is then sorted and laid out as one result
 * matrix. groupBy builds one tree and walks it with emit into rows of labels and results. pivotBy
 * builds a row tree and a column tree, flattens each into slots, and fills every cell from the
 * rows the two slots share; the Slot pointers into the trees stay valid only while the trees are
 * left unchanged.
 */
#include "sheethost/functions/grouping.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sheethost/functions/args.h"
#include "sheethost/functions/value_order.h"

namespace quorix::sheet::fn {

namespace {

// Upper bound on the cells of either result (rows times width); a larger layout gives #NUM!.
constexpr int64_t kMaxElements = 16'000'000;

// True when argument `i` was passed and is not a skipped argument; an index past the end of a
// short argument list counts as not given.
bool given(std::span<const Value> a, size_t i) { return i < a.size() && !a[i].isMissing(); }

// An argument as a matrix: a reference's cells (empty ones stay empty), an
// array, or a scalar as 1x1.
bool matrixOf(const CallContext& ctx, const Value& v, std::shared_ptr<const Matrix>& out, Value& e) {
    if (v.isError()) { e = v; return false; }
    if (v.isAreas() || v.isMissing()) { e = err(ErrorCode::Value); return false; }
    // A reference becomes the array of its cells; an error from that conversion is returned as it
    // stands.
    Value m = v.isRef() ? arrayOf(ctx, v) : v;
    if (m.isError()) { e = m; return false; }
    if (m.isArray()) {
        out = m.matrixPtr();
        return true;
    }
    auto one = std::make_shared<Matrix>(1, 1);
    one->at(0, 0) = m;
    out = std::move(one);
    return true;
}

// Reads an optional whole number, `def` when not given, truncated toward zero (-2.7 gives -2); NaN
// and magnitudes of 1e9 or more give #VALUE!, which keeps the int64_t cast in range.
bool intArg(const CallContext& ctx, std::span<const Value> a, size_t i, double def, int64_t& out, Value& e) {
    double x = def;
    if (given(a, i) && !numberArg(ctx, a[i], x, e)) return false;
    if (!(std::fabs(x) < 1e9)) { e = err(ErrorCode::Value); return false; }
    out = int64_t(std::trunc(x));
    return true;
}

// Field values order as SORT puts them (texts without regard to case), errors
// by their code.
int compareField(const Value& a, const Value& b) {
    // Values of different kinds order by sortRank alone; only equal ranks compare further.
    int ra = sortRank(a), rb = sortRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    // Errors order by the numeric value of their ErrorCode.
    if (ra == 3) return a.err() == b.err() ? 0 : (int(a.err()) < int(b.err()) ? -1 : 1);
    // All rank-4 values compare equal, so they fall into a single group.
    if (ra == 4) return 0;
    return compareValues(a, b);
}

// One group: the rows of the data sharing the first `level + 1` fields.
struct Group {
    std::vector<int32_t> rows;   // into the data (after header and filter)
    std::vector<Value> labels;   // the field values, `level + 1` of them
    std::vector<Value> results;  // one per values column
    // Subgroups by the next field, filled by build; empty for leaves and, in the table
    // relationship, for every group below the root.
    std::vector<Group> children;
};

// Shared inputs for building one group tree; fields and values point into matrices owned by the
// caller, which must outlive the Layout.
struct Layout {
    const Matrix* fields = nullptr;
    const Matrix* values = nullptr;
    int32_t firstRow = 0;             // 1 when the first row holds headers
    std::vector<int32_t> kept;        // data rows that pass the filter
    std::vector<std::shared_ptr<Matrix>> wholeColumns;  // PERCENTOF's totals
    int32_t nFields = 0, nValues = 0;
};

// Reduces a lambda result to one cell. A single-cell reference reads that cell, with an empty cell
// as 0, and a 1x1 array yields its element. Larger references or arrays and multiple areas give
// #VALUE!, and an empty or skipped value becomes 0.
Value oneValue(const CallContext& ctx, const Value& v) {
    if (v.isRef()) {
        if (!v.ref().single()) return err(ErrorCode::Value);
        const Value& c = ctx.cell(v.ref().sheet, v.ref().r1, v.ref().c1);
        return c.isEmpty() ? Value::number(0) : c;
    }
    if (v.isArray()) return v.matrix().rows == 1 && v.matrix().cols == 1 ? v.matrix().at(0, 0) : err(ErrorCode::Value);
    if (v.isEmpty() || v.isMissing() || v.isAreas()) return v.isAreas() ? err(ErrorCode::Value) : Value::number(0);
    return v;
}

// Calls the lambda once per values column with that column restricted to the group's rows, in the
// group's row order. A two-parameter lambda also gets the whole column over the kept rows, so a
// group of 3 kept rows out of 10 passes a 3x1 and a 10x1 matrix.
void aggregate(const CallContext& ctx, const Layout& l, Group& g, LambdaCaller& fn) {
    g.results.resize(size_t(l.nValues));
    for (int32_t c = 0; c < l.nValues; ++c) {
        auto column = std::make_shared<Matrix>(int32_t(g.rows.size()), 1);
        for (size_t k = 0; k < g.rows.size(); ++k) column->cells[k] = l.values->at(g.rows[k], c);
        Value params[2] = {matrixValue(std::move(column)), Value()};
        int n = 1;
        if (fn.params() >= 2) {
            params[1] = matrixValue(l.wholeColumns[size_t(c)]);
            n = 2;
        }
        g.results[size_t(c)] = oneValue(ctx, fn.call(std::span<const Value>(params, size_t(n))));
    }
}

// Splits `rows` by field `level`, in ascending order of that field.
std::vector<Group> split(const Layout& l, const std::vector<int32_t>& rows, int32_t level, const std::vector<Value>& prefix) {
    // The stable sort keeps rows that compare equal in their incoming order, which is data order,
    // so each group's rows stay in data order.
    std::vector<int32_t> order = rows;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return compareField(l.fields->at(a, level), l.fields->at(b, level)) < 0;
    });
    std::vector<Group> out;
    for (int32_t r : order) {
        const Value& v = l.fields->at(r, level);
        // After sorting, equal values are adjacent, so a new group starts whenever a value differs
        // from the current label. The label is the value of the first row in data order among
        // those comparing equal.
        if (out.empty() || compareField(out.back().labels.back(), v) != 0) {
            out.emplace_back().labels = prefix;
            out.back().labels.push_back(v);
        }
        out.back().rows.push_back(r);
    }
    return out;
}

// Builds the children of `parent` from field `level` on and aggregates each new group; the root's
// own results come from the caller.
void build(const CallContext& ctx, const Layout& l, Group& parent, int32_t level, bool table, LambdaCaller& fn) {
    if (level >= l.nFields) return;
    if (table) {
        // Every field at once: the groups are the distinct rows of fields.
        std::vector<Group> groups{parent};
        // Each pass refines every current group by one more field. After the last pass, each group
        // holds rows equal on all fields and carries one label per field.
        for (int32_t f = 0; f < l.nFields; ++f) {
            std::vector<Group> next;
            for (const Group& g : groups)
                for (Group& s : split(l, g.rows, f, g.labels)) next.push_back(std::move(s));
            groups = std::move(next);
        }
        // Only the final groups are aggregated, so the table relationship has no intermediate
        // subtotals.
        for (Group& g : groups) aggregate(ctx, l, g, fn);
        parent.children = std::move(groups);
        return;
    }
    // Each child is aggregated before its own children are built, so every level has results to
    // show as a subtotal.
    parent.children = split(l, parent.rows, level, parent.labels);
    for (Group& g : parent.children) {
        aggregate(ctx, l, g, fn);
        build(ctx, l, g, level + 1, table, fn);
    }
}

// One key of a sort-order argument: an entry k gives column |k| - 1, descending when k is
// negative.
struct SortKey {
    int32_t column;  // 0-based over fields then values
    bool descending;
};

// Orders siblings whose last label is field `level` (all of them for the
// table relationship, level < 0); keys on later fields do not apply.
void sortGroups(std::vector<Group>& groups, const std::vector<SortKey>& keys, int32_t level, int32_t nFields) {
    // Stable, so siblings equal on every key keep the ascending field order that split produced.
    std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        for (const SortKey& k : keys) {
            int c = 0;
            if (k.column < nFields) {
                // At a given level only the key on that level's field applies; with level < 0
                // every field key applies.
                if (level >= 0 && k.column != level) continue;
                c = compareField(a.labels[size_t(k.column)], b.labels[size_t(k.column)]);
            } else {
                const Value& x = a.results[size_t(k.column - nFields)];
                const Value& y = b.results[size_t(k.column - nFields)];
                c = compareField(x, y);
                // When either result has rank 4 and the two differ, the rank-4 one goes last
                // whatever the direction; when they compare equal, the next key decides.
                if (sortRank(x) == 4 || sortRank(y) == 4) {
                    if (c != 0) return sortRank(y) == 4;  // empty results last either way
                    continue;
                }
            }
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    // Keys are applied level by level down the tree; the table relationship, passed level -1, has
    // no children to visit.
    if (level >= 0)
        for (Group& g : groups) sortGroups(g.children, keys, level + 1, nFields);
}

// Collects result rows of `width` cells: field labels first, then one cell per values column.
struct Output {
    std::vector<std::vector<Value>> rows;
    int32_t width = 0;
    void add(const std::vector<Value>& labels, const std::vector<Value>& results, int32_t nFields) {
        // Fields a total row does not have are shown blank.
        std::vector<Value> row(static_cast<size_t>(width), Value::text(""));
        for (size_t k = 0; k < labels.size() && k < size_t(nFields); ++k) row[k] = labels[k];
        // Results start at column nFields however many labels the row has.
        for (size_t k = 0; k < results.size(); ++k) row[size_t(nFields) + k] = results[k];
        rows.push_back(std::move(row));
    }
};

// Lays out a group's children; a child above the last field shows its
// subtotal when `depth` reaches its level.
void emit(Output& out, const std::vector<Group>& groups, int32_t level, int32_t nFields, int32_t depth, bool top) {
    for (const Group& g : groups) {
        // A leaf always gives a row, whatever the depth.
        if (g.children.empty()) {
            out.add(g.labels, g.results, nFields);
            continue;
        }
        // A group with children at `level` shows a subtotal when depth >= level + 2. With three
        // fields and depth 2, level-0 groups get subtotals but level-1 groups do not; depth 1
        // gives none.
        bool subtotal = depth >= level + 2;
        // With totals on top, the subtotal precedes its children; otherwise it follows them.
        if (subtotal && top) out.add(g.labels, g.results, nFields);
        emit(out, g.children, level + 1, nFields, depth, top);
        if (subtotal && !top) out.add(g.labels, g.results, nFields);
    }
}

// An empty header cell shows as empty text.
Value headerText(const Value& v) { return v.isEmpty() ? Value::text("") : v; }

// A row or column of a pivot: a group, a subtotal or the grand total, with
// the rows of its parent group (the whole data for the top level).
struct Slot {
    std::vector<Value> labels;
    // Points into a Group's rows, so the tree must not change while slots are in use.
    const std::vector<int32_t>* rows;
    // The parent group's rows; for top-level groups and the grand total, the whole kept data.
    const std::vector<int32_t>* parent;
};

// Flattens a tree into slots in the same order and by the same subtotal rule as emit, passing each
// group's rows as its children's parent.
void slotsOf(std::vector<Slot>& out, const std::vector<Group>& groups, int32_t level, int32_t depth, bool top,
             const std::vector<int32_t>* parent) {
    for (const Group& g : groups) {
        if (g.children.empty()) {
            out.push_back({g.labels, &g.rows, parent});
            continue;
        }
        bool subtotal = depth >= level + 2;
        if (subtotal && top) out.push_back({g.labels, &g.rows, parent});
        slotsOf(out, g.children, level + 1, depth, top, &g.rows);
        if (subtotal && !top) out.push_back({g.labels, &g.rows, parent});
    }
}

std::vector<Slot> allSlots(const Group& all, int32_t depth, bool top) {
    std::vector<Slot> out;
    // The grand-total slot uses the root's rows both as its own rows and as its parent's rows.
    Slot total{{Value::text("Total")}, &all.rows, &all.rows};
    if (depth >= 1 && top) out.push_back(total);
    slotsOf(out, all.children, 0, depth, top, &all.rows);
    if (depth >= 1 && !top) out.push_back(total);
    return out;
}

// Parses a sort order given as one row or column of numbers. Each is truncated and must be nonzero
// and at most `columns` in magnitude (#VALUE! otherwise). A cell that fails to convert returns its
// conversion error.
bool sortKeysOf(const CallContext& ctx, std::span<const Value> a, size_t i, int32_t columns, std::vector<SortKey>& keys, Value& e) {
    if (!given(a, i)) return true;
    std::shared_ptr<const Matrix> order;
    if (!matrixOf(ctx, a[i], order, e)) return false;
    if (order->rows != 1 && order->cols != 1) { e = err(ErrorCode::Value); return false; }
    for (const Value& v : order->cells) {
        double x;
        ErrorCode ec = ErrorCode::None;
        if (!toNumber(v, x, ec)) { e = err(ec); return false; }
        int64_t k = int64_t(std::trunc(x));
        if (k == 0 || std::llabs(k) > columns) { e = err(ErrorCode::Value); return false; }
        keys.push_back({int32_t(std::llabs(k) - 1), k < 0});
    }
    return true;
}

// Lists the data rows from `firstRow` that the filter keeps, or all of them without a filter; if
// no row is kept, the result is #VALUE!.
bool keptRows(const CallContext& ctx, std::span<const Value> a, size_t i, int32_t firstRow, int32_t rows,
              std::vector<int32_t>& kept, Value& e) {
    std::shared_ptr<const Matrix> filter;
    if (given(a, i)) {
        if (!matrixOf(ctx, a[i], filter, e)) return false;
        // The filter is one row or column as long as the whole data, header row included, so
        // filter cell r matches data row r.
        if ((filter->cols != 1 && filter->rows != 1) || int64_t(filter->cells.size()) != rows) {
            e = err(ErrorCode::Value);
            return false;
        }
    }
    for (int32_t r = firstRow; r < rows; ++r) {
        if (filter) {
            const Value& f = filter->cells[size_t(r)];
            if (f.isError()) { e = f; return false; }
            bool keep = false;
            ErrorCode ec = ErrorCode::None;
            // An empty filter cell drops its row; any other cell must convert to a boolean, or its
            // conversion error is returned.
            if (!f.isEmpty() && !toBool(f, keep, ec)) { e = err(ec); return false; }
            if (!keep) continue;
        }
        kept.push_back(r);
    }
    if (kept.empty()) { e = err(ErrorCode::Value); return false; }  // nothing to group
    return true;
}

// Copies column `c` at the listed rows, in list order, into a new one-column matrix.
std::shared_ptr<Matrix> columnOf(const Matrix& values, int32_t c, const std::vector<int32_t>& rows) {
    auto column = std::make_shared<Matrix>(int32_t(rows.size()), 1);
    for (size_t k = 0; k < rows.size(); ++k) column->cells[k] = values.at(rows[k], c);
    return column;
}

}  // namespace

// GROUPBY arguments: args[0] fields, args[1] values, args[3] headers, args[4] total depth, args[5]
// sort order, args[6] filter and args[7] field relationship; `fn` reduces each group.
Value groupBy(CallContext& ctx, std::span<const Value> args, LambdaCaller& fn) {
    Value e;
    std::shared_ptr<const Matrix> fields, values, filter;
    if (!matrixOf(ctx, args[0], fields, e) || !matrixOf(ctx, args[1], values, e)) return e;
    // The lambda takes one argument, or two when it also wants the whole column.
    if (fn.params() < 1 || fn.params() > 2) return err(ErrorCode::Value);
    if (fields->rows != values->rows) return err(ErrorCode::Value);
    int64_t headers = -1, depth = 0, relation = 0;
    // headers stays -1 (automatic) unless given. 1 and 3 mean the first row holds headers; 2 and 3
    // mean headers are shown.
    if (given(args, 3) && !intArg(ctx, args, 3, 0, headers, e)) return e;
    if (headers < -1 || headers > 3) return err(ErrorCode::Value);
    if (!intArg(ctx, args, 7, 0, relation, e)) return e;
    if (relation != 0 && relation != 1) return err(ErrorCode::Value);
    Layout l;
    l.fields = fields.get();
    l.values = values.get();
    l.nFields = fields->cols;
    l.nValues = values->cols;
    // A single field takes the table relationship's default depth and depth limit; the build
    // itself still follows `relation`.
    bool table = relation == 1 || l.nFields == 1;
    // Automatic totals: the grand total and every subtotal the fields allow.
    if (!intArg(ctx, args, 4, table ? 1 : l.nFields, depth, e)) return e;
    // The table relationship allows only the grand total, on top (-1) or at the bottom (1), or no
    // totals (0).
    if (table && relation == 1 && std::abs(depth) > 1) return err(ErrorCode::Value);
    // A negative depth puts totals above their rows; its magnitude is the depth.
    bool top = depth < 0;
    depth = std::abs(depth);

    // Automatic headers: the values start with a text above a number.
    bool hasHeaders, showHeaders;
    if (headers < 0) {
        // Detection looks only at the first values column, and detected headers are shown only
        // with more than one field.
        hasHeaders = values->rows >= 2 && values->at(0, 0).isText() && values->at(1, 0).isNumber();
        showHeaders = hasHeaders && l.nFields > 1;
    } else {
        hasHeaders = headers == 1 || headers == 3;
        showHeaders = headers >= 2;
    }
    l.firstRow = hasHeaders ? 1 : 0;
    if (given(args, 6)) {
        if (!matrixOf(ctx, args[6], filter, e)) return e;
        if ((filter->cols != 1 && filter->rows != 1) || int64_t(filter->cells.size()) != fields->rows)
            return err(ErrorCode::Value);
    }
    for (int32_t r = l.firstRow; r < fields->rows; ++r) {
        if (filter) {
            const Value& f = filter->cells[size_t(r)];
            if (f.isError()) return f;
            bool keep = false;
            ErrorCode ec = ErrorCode::None;
            if (!f.isEmpty() && !toBool(f, keep, ec)) return err(ec);
            if (!keep) continue;
        }
        l.kept.push_back(r);
    }
    if (l.kept.empty()) return err(ErrorCode::Value);  // nothing to group

    std::vector<SortKey> keys;
    if (given(args, 5)) {
        std::shared_ptr<const Matrix> order;
        if (!matrixOf(ctx, args[5], order, e)) return e;
        if (order->rows != 1 && order->cols != 1) return err(ErrorCode::Value);
        for (const Value& v : order->cells) {
            double x;
            ErrorCode ec = ErrorCode::None;
            if (!toNumber(v, x, ec)) return err(ec);
            int64_t k = int64_t(std::trunc(x));
            // Key columns count the fields first, then the values: with 2 fields and 3 values,
            // keys range over 1 to 5 in magnitude.
            if (k == 0 || std::llabs(k) > l.nFields + l.nValues) return err(ErrorCode::Value);
            keys.push_back({int32_t(std::llabs(k) - 1), k < 0});
        }
    }

    // Whole value columns over the kept rows; every group's call passes the same one as the second
    // argument.
    for (int32_t c = 0; c < l.nValues; ++c) {
        auto column = std::make_shared<Matrix>(int32_t(l.kept.size()), 1);
        for (size_t k = 0; k < l.kept.size(); ++k) column->cells[k] = values->at(l.kept[k], c);
        l.wholeColumns.push_back(std::move(column));
    }
    Group all;
    all.rows = l.kept;
    // The root's results are the grand total.
    aggregate(ctx, l, all, fn);
    // The tree must be built before sorting, because sortGroups reads the results computed here.
    build(ctx, l, all, 0, relation == 1, fn);
    // Level -1 lets the table relationship's flat groups be sorted by every field key.
    sortGroups(all.children, keys, relation == 1 ? -1 : 0, l.nFields);

    Output out;
    out.width = l.nFields + l.nValues;
    if (showHeaders) {
        std::vector<Value> row(size_t(out.width));
        // Names come from the header row when there is one; otherwise generated names such as "Row
        // Field 2", and "Value" or "Value 2" depending on the number of value columns.
        for (int32_t c = 0; c < l.nFields; ++c)
            row[size_t(c)] = hasHeaders ? headerText(fields->at(0, c)) : Value::text("Row Field " + std::to_string(c + 1));
        for (int32_t c = 0; c < l.nValues; ++c)
            row[size_t(l.nFields + c)] = hasHeaders ? headerText(values->at(0, c)) : Value::text(l.nValues == 1 ? std::string("Value") : "Value " + std::to_string(c + 1));
        out.rows.push_back(std::move(row));
    }
    std::vector<Value> total{Value::text("Total")};
    if (depth >= 1 && top) out.add(total, all.results, l.nFields);
    // The table relationship passes depth 1, so each of its childless groups gives exactly one
    // row.
    emit(out, all.children, 0, l.nFields, relation == 1 ? 1 : int32_t(depth), top);
    if (depth >= 1 && !top) out.add(total, all.results, l.nFields);
    // Checked after layout but before the result matrix is allocated.
    if (int64_t(out.rows.size()) * out.width > kMaxElements) return err(ErrorCode::Num);

    auto m = std::make_shared<Matrix>(int32_t(out.rows.size()), out.width);
    for (size_t r = 0; r < out.rows.size(); ++r)
        for (int32_t c = 0; c < out.width; ++c) m->at(int32_t(r), c) = std::move(out.rows[r][size_t(c)]);
    return matrixValue(std::move(m));
}

// PIVOTBY arguments: args[0] row fields, args[1] column fields, args[2] values, args[4] headers,
// args[5] and args[7] row and column total depths, args[6] and args[8] their sort orders, args[9]
// filter and args[10] the choice of second lambda argument (0 to 4).
Value pivotBy(CallContext& ctx, std::span<const Value> args, LambdaCaller& fn) {
    Value e;
    std::shared_ptr<const Matrix> rowFields, colFields, values;
    if (!matrixOf(ctx, args[0], rowFields, e) || !matrixOf(ctx, args[1], colFields, e) || !matrixOf(ctx, args[2], values, e))
        return e;
    if (fn.params() < 1 || fn.params() > 2) return err(ErrorCode::Value);
    // All three inputs must have the same number of rows.
    if (rowFields->rows != values->rows || colFields->rows != values->rows) return err(ErrorCode::Value);
    const int32_t nRow = rowFields->cols, nCol = colFields->cols, nValues = values->cols;
    int64_t headers = -1, rowDepth = 0, colDepth = 0, relative = 0;
    if (given(args, 4) && !intArg(ctx, args, 4, 0, headers, e)) return e;
    if (headers < -1 || headers > 3) return err(ErrorCode::Value);
    // Depths default to the field counts, which shows every subtotal and the grand total.
    if (!intArg(ctx, args, 5, nRow, rowDepth, e) || !intArg(ctx, args, 7, nCol, colDepth, e)) return e;
    if (!intArg(ctx, args, 10, 0, relative, e)) return e;
    if (relative < 0 || relative > 4) return err(ErrorCode::Value);
    bool rowTop = rowDepth < 0, colTop = colDepth < 0;
    rowDepth = std::abs(rowDepth);
    colDepth = std::abs(colDepth);

    bool hasHeaders, showHeaders;
    if (headers < 0) {
        hasHeaders = values->rows >= 2 && values->at(0, 0).isText() && values->at(1, 0).isNumber();
        // Detected headers are shown only with more than one row field.
        showHeaders = hasHeaders && nRow > 1;
    } else {
        hasHeaders = headers == 1 || headers == 3;
        showHeaders = headers >= 2;
    }
    Layout rl, cl;
    rl.fields = rowFields.get();
    cl.fields = colFields.get();
    rl.values = cl.values = values.get();
    rl.nFields = nRow;
    cl.nFields = nCol;
    rl.nValues = cl.nValues = nValues;
    // Row numbers stay those of the whole data, so one kept list serves both trees and the
    // membership flags below.
    if (!keptRows(ctx, args, 9, hasHeaders ? 1 : 0, values->rows, rl.kept, e)) return e;
    cl.kept = rl.kept;
    std::vector<SortKey> rowKeys, colKeys;
    if (!sortKeysOf(ctx, args, 6, nRow + nValues, rowKeys, e) || !sortKeysOf(ctx, args, 8, nCol + nValues, colKeys, e))
        return e;
    for (int32_t c = 0; c < nValues; ++c) rl.wholeColumns.push_back(columnOf(*values, c, rl.kept));
    cl.wholeColumns = rl.wholeColumns;

    // Both trees aggregate their groups, by which the value sort keys order
    // them: a row by its row total, a column by its column total.
    Group rowAll, colAll;
    rowAll.rows = colAll.rows = rl.kept;
    aggregate(ctx, rl, rowAll, fn);
    build(ctx, rl, rowAll, 0, false, fn);
    build(ctx, cl, colAll, 0, false, fn);
    sortGroups(rowAll.children, rowKeys, 0, nRow);
    sortGroups(colAll.children, colKeys, 0, nCol);
    // Slots are taken after sorting because they point into the trees' final child vectors.
    std::vector<Slot> rows = allSlots(rowAll, int32_t(rowDepth), rowTop);
    std::vector<Slot> cols = allSlots(colAll, int32_t(colDepth), colTop);

    // Column labels fill the first nCol rows, plus one row of value names when there are several
    // value columns.
    const int32_t headerRows = nCol + (nValues > 1 ? 1 : 0);
    // Each column slot spans one column per values column: 1 row field, 2 values and 4 column
    // slots give 1 + 4 * 2 = 9 columns.
    const int64_t width = nRow + int64_t(cols.size()) * nValues;
    if ((headerRows + int64_t(rows.size())) * width > kMaxElements) return err(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(headerRows + int32_t(rows.size()), int32_t(width));
    // Cells with no label, header or data stay empty text.
    for (Value& v : m->cells) v = Value::text("");
    for (size_t j = 0; j < cols.size(); ++j)
        for (int32_t v = 0; v < nValues; ++v) {
            int32_t x = nRow + int32_t(j) * nValues + v;
            // A subtotal slot has fewer labels than column fields, and the total has only "Total",
            // so the remaining cells stay blank.
            for (int32_t k = 0; k < nCol && size_t(k) < cols[j].labels.size(); ++k) m->at(k, x) = cols[j].labels[size_t(k)];
            if (nValues > 1)
                m->at(nCol, x) = hasHeaders ? headerText(values->at(0, v)) : Value::text("Value " + std::to_string(v + 1));
        }
    // Row field headers go in the last header row, left of the column slots.
    if (showHeaders)
        for (int32_t c = 0; c < nRow; ++c)
            m->at(headerRows - 1, c) = hasHeaders ? headerText(rowFields->at(0, c)) : Value::text("Row Field " + std::to_string(c + 1));

    // Flags indexed by data row number, header row included, marking the current column slot's
    // rows.
    std::vector<char> inColumn(size_t(values->rows));
    std::vector<int32_t> shared, parentShare;
    for (size_t j = 0; j < cols.size(); ++j) {
        std::fill(inColumn.begin(), inColumn.end(), 0);
        for (int32_t r : *cols[j].rows) inColumn[size_t(r)] = 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            int32_t y = headerRows + int32_t(i);
            // Row labels are written once, while filling the first column slot.
            if (j == 0)
                for (int32_t k = 0; k < nRow && size_t(k) < rows[i].labels.size(); ++k) m->at(y, k) = rows[i].labels[size_t(k)];
            // `shared` becomes the rows common to both slots, in the row slot's order.
            shared.clear();
            for (int32_t r : *rows[i].rows)
                if (inColumn[size_t(r)]) shared.push_back(r);
            if (shared.empty()) continue;  // no data: left blank
            // The second parameter: the column total, the row total, the
            // grand total, the parent column's total within this row or the
            // parent row's total within this column.
            if (fn.params() >= 2 && relative >= 3) {
                // Built only when the lambda takes a second argument and relative 3 or 4 needs a
                // parent share.
                parentShare.clear();
                // Relative 4: the parent row's rows that fall in this column.
                if (relative == 4) {
                    for (int32_t r : *rows[i].parent)
                        if (inColumn[size_t(r)]) parentShare.push_back(r);
                } else {
                    // Relative 3: the parent column's rows that fall in this row.
                    std::vector<char> inRow(size_t(values->rows));
                    for (int32_t r : *rows[i].rows) inRow[size_t(r)] = 1;
                    for (int32_t r : *cols[j].parent)
                        if (inRow[size_t(r)]) parentShare.push_back(r);
                }
            }
            // Indexed by `relative`; entries 3 and 4 both read the parent share just built for
            // this cell.
            const std::vector<int32_t>* whole[] = {cols[j].rows, rows[i].rows, &rl.kept, &parentShare, &parentShare};
            for (int32_t v = 0; v < nValues; ++v) {
                Value params[2] = {matrixValue(columnOf(*values, v, shared)), Value()};
                int n = 1;
                if (fn.params() >= 2) {
                    params[1] = matrixValue(columnOf(*values, v, *whole[relative]));
                    n = 2;
                }
                // The cell's column is slot j's block, starting at nRow + j * nValues, plus value
                // v, matching the header layout.
                m->at(y, nRow + int32_t(j) * nValues + v) = oneValue(ctx, fn.call(std::span<const Value>(params, size_t(n))));
            }
        }
    }
    return matrixValue(std::move(m));
}

}  // namespace quorix::sheet::fn
