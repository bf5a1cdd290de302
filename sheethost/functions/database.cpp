// The database functions DAVERAGE, DCOUNT, DCOUNTA, DGET, DMAX, DMIN,
// DPRODUCT, DSTDEV, DSTDEVP, DSUM, DVAR and DVARP: a range whose first row
// labels its columns, a field, and a criteria range whose rows are
// alternatives and whose cells in one row must all hold. A criteria label
// that names no column holds a formula, computed for each record as if
// written in the record's row (its relative references move with it).
#include "sheethost/calc/engine.h"
#include "sheethost/formula/lexer.h"
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// One condition of a criteria row.
struct Condition {
    int32_t column = -1;      // database column, or -1 for a formula
    Criterion test;
    std::string formula;      // when column < 0
    CellAddress at{};         // the formula's cell
};

bool sameLabel(const Value& a, const Value& b) {
    std::string x, y;
    ErrorCode e;
    return toText(a, x, e) && toText(b, y, e) && equalsIgnoreCase(x, y);
}

// A criteria value as the advanced filter reads it: a text without an
// operator matches the texts that begin with it.
Criterion criterionOf(const Value& v) {
    if (v.isText() && !v.str().empty() && v.str().find_first_of("=<>") != 0)
        return parseCriterion(Value::text("=" + v.str() + "*"));
    return parseCriterion(v);
}

// The matching records: their rows in `rows`, and how many of the records
// past the sheet's used part (all empty) match in `emptyMatches`.
Value recordsOf(CallContext& ctx, Args a, int32_t& field, std::vector<int32_t>& rows, int64_t& emptyMatches, Grid& db) {
    if (a[0].isError()) return a[0];
    if (a[0].isAreas() || a[2].isAreas()) return err(ErrorCode::Value);
    db = gridOf(ctx, a[0]);
    if (db.rows < 1) return err(ErrorCode::Value);
    // The field: a column label, or a column number from 1.
    field = -1;
    if (a.size() > 1 && !a[1].isMissing()) {
        Value f = a[1].isRef() || a[1].isArray() ? scalarOf(ctx, a[1]) : a[1];
        if (f.isError()) return f;
        if (f.isNumber()) {
            double k = std::trunc(f.num());
            if (k < 1 || k > db.cols) return err(ErrorCode::Value);
            field = int32_t(k) - 1;
        } else if (f.isText()) {
            for (int32_t c = 0; c < db.cols && field < 0; ++c)
                if (sameLabel(db.at(0, c), f)) field = c;
            if (field < 0) return err(ErrorCode::Value);
        } else if (!f.isEmpty()) {
            return err(ErrorCode::Value);
        }
    }
    Grid cr = gridOf(ctx, a[2]);
    if (cr.rows < 2) return err(ErrorCode::Value);
    std::vector<std::vector<Condition>> alternatives;
    // Criteria rows past the used part are empty: the first of them matches
    // every record, the others add nothing.
    const int32_t criteriaRows = std::min(cr.rows, std::max(2, cr.usedRows + 1));
    bool formulas = false;
    for (int32_t r = 1; r < criteriaRows; ++r) {
        std::vector<Condition> row;
        for (int32_t c = 0; c < cr.usedCols(r); ++c) {
            Value v = cr.at(r, c);
            CellAddress at{cr.ref.sheet, cr.ref.r1 + r, cr.ref.c1 + c};
            int32_t id = cr.isRef ? ctx.workbook.cellId(at) : -1;
            int32_t f = id >= 0 ? ctx.workbook.formulaOf(id) : -1;
            if (f < 0 && (v.isEmpty() || (v.isText() && v.str().empty()))) continue;
            Value label = cr.at(0, c);
            int32_t column = -1;
            for (int32_t k = 0; k < db.cols && column < 0; ++k)
                if (!label.isEmpty() && sameLabel(db.at(0, k), label)) column = k;
            if (column < 0 && f >= 0) {
                row.push_back({-1, {}, ctx.workbook.formulas()[size_t(f)].text, at});
                formulas = true;
                continue;
            }
            if (v.isEmpty() || (v.isText() && v.str().empty())) continue;
            if (column < 0) {
                row.clear();
                row.push_back({-2, {}, {}, at});  // a condition on no column: nothing matches
                break;
            }
            row.push_back({column, criterionOf(v), {}, at});
        }
        alternatives.push_back(std::move(row));
    }
    auto matches = [&](int32_t r) {
        bool any = false;
        for (const auto& conds : alternatives) {
            bool all = true;
            for (const Condition& cond : conds) {
                if (cond.column == -2) {
                    all = false;
                } else if (cond.column >= 0) {
                    all = cond.test.test(db.at(r, cond.column));
                } else {
                    // The formula stands in the criteria row below the labels,
                    // beside the database's first record.
                    int32_t shift = r - 1;
                    Value t;
                    try {
                        t = ctx.engine.evaluate(shiftFormula(cond.formula, shift, 0),
                                                {cond.at.sheet, cond.at.row + shift, cond.at.col});
                    } catch (const std::exception&) {
                        t = err(ErrorCode::Value);
                    }
                    bool b = false;
                    ErrorCode e;
                    all = !t.isError() && toBool(t, b, e) && b;
                }
                if (!all) break;
            }
            if (all) {
                any = true;
                break;
            }
        }
        return any;
    };
    // Records past the used part are empty and match alike, unless a
    // criteria formula (which may read anything) decides for each.
    const int32_t walked = formulas ? db.rows : std::min(db.rows, std::max(1, db.usedRows));
    for (int32_t r = 1; r < walked; ++r)
        if (matches(r)) rows.push_back(r);
    emptyMatches = walked < db.rows && matches(walked) ? db.rows - walked : 0;
    return Value();
}

enum class Agg { Average, Count, CountA, Get, Max, Min, Product, StDev, StDevP, Sum, Var, VarP };

template <Agg K>
Value dfunc(CallContext& ctx, Args a) {
    int32_t field;
    std::vector<int32_t> rows;
    int64_t emptyMatches = 0;
    Grid db;
    if (Value e = recordsOf(ctx, a, field, rows, emptyMatches, db); !e.isEmpty()) return e;
    const int64_t matched = int64_t(rows.size()) + emptyMatches;
    if (field < 0) {
        if (K == Agg::Count || K == Agg::CountA) return Value::number(double(matched));
        return err(ErrorCode::Value);
    }
    if (K == Agg::Get) {
        if (matched == 0) return err(ErrorCode::Value);
        if (matched > 1) return err(ErrorCode::Num);
        Value v = rows.empty() ? Value() : db.at(rows[0], field);
        return v.isEmpty() ? Value::number(0) : v;
    }
    if (K == Agg::CountA) {
        double n = 0;
        for (int32_t r : rows) n += !db.at(r, field).isEmpty();
        return Value::number(n);
    }
    std::vector<double> xs;
    for (int32_t r : rows) {
        Value v = db.at(r, field);
        if (v.isNumber()) xs.push_back(v.num());
    }
    double n = double(xs.size()), sum = 0, prod = 1;
    for (double x : xs) {
        sum += x;
        prod *= x;
    }
    switch (K) {
    case Agg::Count: return Value::number(n);
    case Agg::Sum: return num(sum);
    case Agg::Average: return n == 0 ? err(ErrorCode::Div0) : num(sum / n);
    case Agg::Max: return n == 0 ? Value::number(0) : num(*std::max_element(xs.begin(), xs.end()));
    case Agg::Min: return n == 0 ? Value::number(0) : num(*std::min_element(xs.begin(), xs.end()));
    case Agg::Product: return n == 0 ? Value::number(0) : num(prod);
    default: break;
    }
    bool sample = K == Agg::StDev || K == Agg::Var;
    if (n < (sample ? 2 : 1)) return err(ErrorCode::Div0);
    double mean = sum / n, ss = 0;
    for (double x : xs) ss += (x - mean) * (x - mean);
    double var = ss / (sample ? n - 1 : n);
    return num(K == Agg::StDev || K == Agg::StDevP ? std::sqrt(var) : var);
}

const FunctionInfo kDatabase[] = {
    {"DAVERAGE", dfunc<Agg::Average>, 3, 3, 0},
    {"DCOUNT", dfunc<Agg::Count>, 3, 3, 0},
    {"DCOUNTA", dfunc<Agg::CountA>, 3, 3, 0},
    {"DGET", dfunc<Agg::Get>, 3, 3, 0},
    {"DMAX", dfunc<Agg::Max>, 3, 3, 0},
    {"DMIN", dfunc<Agg::Min>, 3, 3, 0},
    {"DPRODUCT", dfunc<Agg::Product>, 3, 3, 0},
    {"DSTDEV", dfunc<Agg::StDev>, 3, 3, 0},
    {"DSTDEVP", dfunc<Agg::StDevP>, 3, 3, 0},
    {"DSUM", dfunc<Agg::Sum>, 3, 3, 0},
    {"DVAR", dfunc<Agg::Var>, 3, 3, 0},
    {"DVARP", dfunc<Agg::VarP>, 3, 3, 0},
};

}  // namespace

std::span<const FunctionInfo> databaseFunctions() { return kDatabase; }

}  // namespace quorix::sheet::fn
