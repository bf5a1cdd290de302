// Lookups against a reference walk: the algorithm lookups have always had
// (walk the vector in order; approximate matches stop at the first value
// past the needle, skipping other types), written out here, over many
// random small vectors (sorted either way, unsorted, sorted then not,
// mixed types, errors, empty cells, numbers within 1e-15 of each other)
// with a fixed seed. Each workbook is recalculated, then some of its table's
// constants are edited and it is recalculated again.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "sheethost/calc/coerce.h"
#include "sheethost/calc/engine.h"
#include "sheethost/functions/args.h"

namespace quorix::sheet {
namespace {

// ---- The reference walks --------------------------------------------------

int classOf(const Value& v) {
    switch (v.type()) {
    case ValueType::Number: return 0;
    case ValueType::Text: return 1;
    case ValueType::Bool: return 2;
    default: return -1;
    }
}

bool equal(const Value& needle, const Value& v) {
    return classOf(needle) >= 0 && classOf(needle) == classOf(v) && compareValues(needle, v) == 0;
}

bool wild(const Value& needle) { return needle.isText() && needle.str().find_first_of("*?~") != std::string::npos; }

// MATCH / VLOOKUP / HLOOKUP / LOOKUP: type 1, -1 or 0.
int refFind(const Value& needle, const std::vector<Value>& vec, int type) {
    const int n = int(vec.size());
    if (type == 0) {
        for (int i = 0; i < n; ++i)
            if (wild(needle) ? vec[i].isText() && fn::wildcardMatch(needle.str(), vec[i].str()) : equal(needle, vec[i]))
                return i;
        return -1;
    }
    int found = -1;
    for (int i = 0; i < n; ++i) {
        if (classOf(vec[i]) != classOf(needle)) continue;
        const int c = compareValues(vec[i], needle);
        if (c == 0 && type < 0) return i;
        if (type > 0 ? c > 0 : c < 0) break;
        found = i;
    }
    return found;
}

// XLOOKUP's and XMATCH's scan: match mode 0, -1, 1 (2 is wildcards for XLOOKUP).
int refScan(const Value& needle, const std::vector<Value>& vec, int mode, bool reverse) {
    const int n = int(vec.size());
    int found = -1;
    for (int step = 0; step < n; ++step) {
        const int k = reverse ? n - 1 - step : step;
        const Value& v = vec[k];
        if (mode == 2 ? needle.isText() && v.isText() && fn::wildcardMatch(needle.str(), v.str()) : equal(needle, v))
            return k;
        if ((mode == -1 || mode == 1) && classOf(v) == classOf(needle)) {
            const int c = compareValues(v, needle);
            const bool better =
                found < 0 || (mode == -1 ? compareValues(v, vec[found]) > 0 : compareValues(v, vec[found]) < 0);
            if ((mode == -1 ? c < 0 : c > 0) && better) found = k;
        }
    }
    return found;
}

// ---- Random vectors ---------------------------------------------------------

// A vector entry: Value() with present == false is a cell never set.
struct Entry {
    Value v;
    bool present = true;
};

class Gen {
public:
    explicit Gen(uint64_t seed) : rng_(seed) {}
    uint64_t below(uint64_t n) { return rng_() % n; }
    bool chance(int percent) { return int(below(100)) < percent; }

    double number() {
        static const double kNear[] = {1.0, 1.0 + 2.2e-16, 1.0 + 4.4e-16, 1.0 + 1e-15, 1.0 + 3e-15, 1.0 - 1.1e-16,
                                        -2.5, -2.5 * (1 + 4e-16), 0.0, -0.0, 1e-300, -1e-300};
        switch (below(4)) {
        case 0: return kNear[below(std::size(kNear))];
        case 1: return double(int(below(21)) - 10);
        case 2: return double(int(below(200)) - 100) / 8;
        default: return double(below(1000)) * 0.37 - 150;
        }
    }
    std::string text() {
        static const char* kWords[] = {"apple", "Apple", "APPLE", "banana", "b", "", "a*", "cherry", "Cherry ",
                                       "10", "abc", "ab", "Zed", "~", "?x"};
        return kWords[below(std::size(kWords))];
    }
    Entry scalarOfMix(int numbers, int texts, int bools, int errors, int empties) {
        int r = int(below(uint64_t(numbers + texts + bools + errors + empties)));
        if ((r -= numbers) < 0) return {Value::number(number())};
        if ((r -= texts) < 0) return {Value::text(text())};
        if ((r -= bools) < 0) return {Value::boolean(chance(50))};
        if ((r -= errors) < 0) return {Value::error(chance(50) ? ErrorCode::NA : ErrorCode::Div0)};
        return {Value(), chance(50)};  // an empty cell, set or never set
    }

private:
    std::mt19937_64 rng_;
};

enum class Shape { Ascending, Descending, Unsorted, SortedThenNot, Mixed, NearEqual };
const char* nameOf(Shape s) {
    const char* names[] = {"ascending", "descending", "unsorted", "sorted then not", "mixed", "near-equal"};
    return names[int(s)];
}

void PrintTo(Shape s, std::ostream* os) { *os << nameOf(s); }

std::vector<Entry> makeVector(Gen& g, Shape shape, int n) {
    std::vector<Entry> out;
    const bool mixedIn = shape != Shape::NearEqual && g.chance(40);  // other types sprinkled among the numbers
    for (int i = 0; i < n; ++i) {
        if (shape == Shape::Mixed) out.push_back(g.scalarOfMix(4, 3, 1, 1, 1));
        else if (mixedIn && g.chance(20)) out.push_back(g.scalarOfMix(0, 3, 1, 2, 2));
        else if (shape == Shape::NearEqual) out.push_back({Value::number(1.0 + double(int(g.below(13)) - 6) * 3e-16)});
        else out.push_back({g.chance(15) ? Value::text(g.text()) : Value::number(g.number())});
    }
    auto sortBy = [&](int from, int to, bool up) {
        // Only the numbers and, apart, the texts: a sort within each class.
        for (int cls : {0, 1}) {
            std::vector<int> at;
            std::vector<Value> vals;
            for (int i = from; i < to; ++i)
                if (classOf(out[i].v) == cls) at.push_back(i), vals.push_back(out[i].v);
            std::stable_sort(vals.begin(), vals.end(), [&](const Value& a, const Value& b) {
                const int c = cls == 0 ? (a.num() < b.num() ? -1 : b.num() < a.num()) : compareValues(a, b);
                return up ? c < 0 : c > 0;
            });
            for (size_t k = 0; k < at.size(); ++k) out[at[k]].v = vals[k];
        }
    };
    switch (shape) {
    case Shape::Ascending: sortBy(0, n, true); break;
    case Shape::Descending: sortBy(0, n, false); break;
    case Shape::SortedThenNot: sortBy(0, int(g.below(uint64_t(n))) + 1, g.chance(50)); break;
    case Shape::NearEqual:
        // Sorted but for neighbours swapped: in order within the tolerance, not by their exact values.
        sortBy(0, n, g.chance(50));
        for (int i = 0; i + 1 < n; ++i)
            if (g.chance(15)) std::swap(out[size_t(i)], out[size_t(i) + 1]);
        break;
    default: break;
    }
    return out;
}

std::vector<Value> needlesFor(Gen& g, const std::vector<Entry>& vec) {
    std::vector<Value> out;
    for (int k = 0; k < 10; ++k) {
        const Value& pick = vec[g.below(vec.size())].v;
        switch (g.below(5)) {
        case 0:
        case 1:
            if (classOf(pick) >= 0) {
                out.push_back(pick);
                break;
            }
            [[fallthrough]];
        case 2: out.push_back(Value::number(g.number())); break;
        case 3:
            if (pick.isNumber()) {
                out.push_back(Value::number(pick.num() * (1 + double(int(g.below(7)) - 3) * 2e-16) + (g.chance(30) ? 0.5 : 0)));
                break;
            }
            out.push_back(Value::text(g.text()));
            break;
        default: out.push_back(g.chance(70) ? Value::text(g.text()) : Value::boolean(g.chance(50))); break;
        }
    }
    return out;
}

// ---- The workbook -----------------------------------------------------------

// Sheet T: the vector in A (with its position + 1 in B); sheet H: the same
// vector across row 1 (position + 1 in row 2); sheet N: a needle per row in
// A and the lookups beside it.
struct Lookup {
    const char* formula;  // {n} the vector's last row, {c} its last column
    // The expected position (0-based, -1 for none) by the reference walks.
    int (*expect)(const Value& needle, const std::vector<Value>& vec);
    // What the formula gives for no match.
    bool notFoundIsNone;
};

const Lookup kLookups[] = {
    {"MATCH(A{k},T!$A$1:$A${n},1)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 1); }, false},
    {"MATCH(A{k},T!$A$1:$A${n},-1)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, -1); }, false},
    {"MATCH(A{k},T!$A$1:$A${n},0)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 0); }, false},
    {"MATCH(A{k},T!$A:$A,1)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 1); }, false},
    {"MATCH(A{k},H!$A$1:${c}$1,-1)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, -1); }, false},
    {"VLOOKUP(A{k},T!$A$1:$B${n},2)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 1); }, false},
    {"VLOOKUP(A{k},T!$A$1:$B${n},2,FALSE)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 0); }, false},
    {"HLOOKUP(A{k},H!$A$1:${c}$2,2,TRUE)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 1); }, false},
    {"HLOOKUP(A{k},H!$A$1:${c}$2,2,FALSE)", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 0); }, false},
    {"LOOKUP(A{k},T!$A$1:$A${n},T!$B$1:$B${n})", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 1); }, false},
    {"INDEX(T!$B$1:$B${n},MATCH(A{k},T!$A$1:$A${n}))", [](const Value& x, const std::vector<Value>& v) { return refFind(x, v, 1); }, false},
    {"XLOOKUP(A{k},T!$A$1:$A${n},T!$B$1:$B${n},\"none\")", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 0, false); }, true},
    {"XLOOKUP(A{k},T!$A$1:$A${n},T!$B$1:$B${n},\"none\",0,-1)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 0, true); }, true},
    {"XLOOKUP(A{k},T!$A$1:$A${n},T!$B$1:$B${n},\"none\",-1)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, -1, false); }, true},
    {"XLOOKUP(A{k},T!$A$1:$A${n},T!$B$1:$B${n},\"none\",1,-2)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 1, true); }, true},
    {"XLOOKUP(A{k},H!$A$1:${c}$1,H!$A$2:${c}$2,\"none\",1,2)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 1, false); }, true},
    {"XLOOKUP(A{k},T!$A$1:$A${n},T!$B$1:$B${n},\"none\",2)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 2, false); }, true},
    {"XMATCH(A{k},T!$A$1:$A${n})", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 0, false); }, false},
    {"XMATCH(A{k},T!$A$1:$A${n},-1,-1)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, -1, true); }, false},
    {"XMATCH(A{k},T!$A$1:$A${n},1,2)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 1, false); }, false},
    {"XMATCH(A{k},H!$A$1:${c}$1,1,-1)", [](const Value& x, const std::vector<Value>& v) { return refScan(x, v, 1, true); }, false},
};

std::string expand(std::string f, int k, int n) {
    const std::string subs[][2] = {{"{k}", std::to_string(k + 1)}, {"{n}", std::to_string(n)}, {"{c}", columnName(n - 1)}};
    for (const auto& s : subs)
        for (size_t p; (p = f.find(s[0])) != std::string::npos;) f.replace(p, s[0].size(), s[1]);
    return f;
}

std::string show(const Value& v) {
    switch (v.type()) {
    case ValueType::Number: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.num());
        return buf;
    }
    case ValueType::Text: return "\"" + v.str() + "\"";
    case ValueType::Bool: return v.boolValue() ? "TRUE" : "FALSE";
    case ValueType::Error: return std::string(errorText(v.err()));
    default: return "(empty)";
    }
}

std::string show(const std::vector<Entry>& vec) {
    std::string s;
    for (const Entry& e : vec) s += (s.empty() ? "" : ", ") + (e.present || !e.v.isEmpty() ? show(e.v) : "(none)");
    return "{" + s + "}";
}

void place(Workbook& wb, int i, const Entry& e) {
    if (!e.present) return;
    wb.setValue({0, i, 0}, e.v);
    wb.setValue({1, 0, i}, e.v);
}

// Checks every lookup of every needle against the reference; returns the
// number of mismatches.
int check(Workbook& wb, const std::vector<Entry>& vec, const std::vector<Value>& needles, const std::string& what) {
    std::vector<Value> values;
    for (const Entry& e : vec) values.push_back(e.v);
    int bad = 0;
    for (size_t k = 0; k < needles.size(); ++k)
        for (size_t f = 0; f < std::size(kLookups); ++f) {
            const Value& got = wb.value({2, int32_t(k), int32_t(f) + 1});
            const int pos = kLookups[f].expect(needles[k], values);
            const bool ok = pos >= 0 ? got.isNumber() && got.num() == pos + 1
                            : kLookups[f].notFoundIsNone ? got.isText() && got.str() == "none"
                                                         : got.isError() && got.err() == ErrorCode::NA;
            if (!ok && bad++ < 5)
                ADD_FAILURE() << what << ": =" << expand(kLookups[f].formula, int(k), int(vec.size())) << " with A"
                              << k + 1 << " = " << show(needles[k]) << " over " << show(vec) << " gives " << show(got)
                              << ", the walk " << pos + 1;
        }
    return bad;
}

class LookupSearchShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(LookupSearchShapes, RandomVectorsGiveTheAnswersOfTheWalk) {
    const Shape shape = GetParam();
    Gen g(20261214 + uint64_t(shape));
    int bad = 0, trial = 0;
    for (; trial < 12 && bad == 0; ++trial) {
        const int n = 3 + int(g.below(38));
        std::vector<Entry> vec = makeVector(g, shape, n);
        const std::vector<Value> needles = needlesFor(g, vec);
        Workbook wb;
        wb.addSheet("T");
        wb.addSheet("H");
        wb.addSheet("N");
        for (int i = 0; i < n; ++i) {
            place(wb, i, vec[size_t(i)]);
            wb.setValue({0, i, 1}, Value::number(i + 1));
            wb.setValue({1, 1, i}, Value::number(i + 1));
        }
        for (size_t k = 0; k < needles.size(); ++k) {
            wb.setValue({2, int32_t(k), 0}, needles[k]);
            for (size_t f = 0; f < std::size(kLookups); ++f)
                wb.setFormula({2, int32_t(k), int32_t(f) + 1}, expand(kLookups[f].formula, int(k), n));
        }
        Engine engine(wb);
        engine.setNativeCode(false);  // the paths agree (fast_path_test.cpp); machine code per workbook is slow to make
        engine.calculateFull();
        const std::string what = std::string(nameOf(shape)) + " vector, trial " + std::to_string(trial);
        bad += check(wb, vec, needles, what);
        if (n >= 8) {
            EXPECT_NE(wb.lookupIndexes(), nullptr) << "the lookups kept no index";
        }
        // Some constants of the table change, as the automation would set them.
        for (int e = 0, edits = 1 + int(g.below(3)); e < edits; ++e) {
            const int i = int(g.below(uint64_t(n)));
            vec[size_t(i)] = g.chance(70) ? Entry{Value::number(g.number())} : g.scalarOfMix(1, 2, 1, 1, 1);
            vec[size_t(i)].present = true;
            place(wb, i, vec[size_t(i)]);
        }
        engine.calculateFull();
        bad += check(wb, vec, needles, what + " after edits");
    }
    EXPECT_EQ(bad, 0) << "over " << trial << " vectors";
}

INSTANTIATE_TEST_SUITE_P(Shapes, LookupSearchShapes,
                         ::testing::Values(Shape::Ascending, Shape::Descending, Shape::Unsorted, Shape::SortedThenNot,
                                           Shape::Mixed, Shape::NearEqual),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string name = nameOf(info.param);
                             std::erase_if(name, [](char c) { return c == ' ' || c == '-'; });
                             return name;
                         });

// Many tables looked up in turn: each answer comes from its own table.
TEST(LookupSearch, ManyTablesKeepTheirOwnIndexes) {
    Workbook wb;
    wb.addSheet("T");
    constexpr int32_t kTables = 150;
    for (int32_t c = 0; c < kTables; ++c)
        for (int32_t r = 0; r < 10; ++r) wb.setValue({0, r, c}, Value::number(r * 1000 + c));
    Engine engine(wb);
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t c = 0; c < kTables; ++c) {
            const std::string col = columnName(c), range = col + "1:" + col + "10";
            const Value exact = engine.evaluate("MATCH(" + std::to_string(5000 + c) + "," + range + ",0)");
            const Value near = engine.evaluate("MATCH(" + std::to_string(3000 + c) + ".5," + range + ",1)");
            EXPECT_TRUE(exact.isNumber() && exact.num() == 6) << range;
            EXPECT_TRUE(near.isNumber() && near.num() == 4) << range;
        }
}

// A formula in the table: its results change on every recalculation, so
// the lookups over it walk and follow it.
TEST(LookupSearch, ATableHoldingAFormulaFollowsIt) {
    Workbook wb;
    wb.addSheet("T");
    for (int i = 0; i < 20; ++i) wb.setValue({0, i, 0}, Value::number(i * 10));
    wb.setValue({0, 0, 3}, Value::number(55));
    wb.setFormula({0, 5, 0}, "D1");  // A6 = 55, then 500: the table is no longer sorted
    wb.setFormula({0, 0, 4}, "MATCH(52,A1:A20,1)");
    wb.setFormula({0, 1, 4}, "MATCH(55,A1:A20,0)");
    Engine engine(wb);
    engine.calculateFull();
    EXPECT_EQ(wb.value({0, 0, 4}).num(), 5);
    EXPECT_EQ(wb.value({0, 1, 4}).num(), 6);
    wb.setValue({0, 0, 3}, Value::number(500));
    engine.calculateFull();
    EXPECT_EQ(wb.value({0, 0, 4}).num(), 5);
    EXPECT_TRUE(wb.value({0, 1, 4}).isError());
    wb.setValue({0, 0, 3}, Value::number(35));
    engine.calculateFull();
    EXPECT_EQ(wb.value({0, 0, 4}).num(), 6);  // 0..40, 35, then 60 > 52: the walk stops after A6
}

// Every way a constant of a looked-up table can change is seen by the next
// lookup: a value set, a value overwritten in place (as a macro step may), a
// formula placed in the table, and a copy of the workbook edited apart.
TEST(LookupSearch, EveryChangeOfATableIsSeen) {
    Workbook wb;
    wb.addSheet("T");
    for (int32_t i = 0; i < 20; ++i) wb.setValue({0, i, 0}, Value::number(i * 10));
    Engine engine(wb);
    auto match = [](Engine& e, const char* formula) {
        const Value v = e.evaluate(formula);
        return v.isNumber() ? v.num() : -1;
    };
    EXPECT_EQ(match(engine, "MATCH(50,A1:A20,0)"), 6);
    wb.setValue({0, 5, 0}, Value::number(55));
    EXPECT_EQ(match(engine, "MATCH(50,A1:A20,0)"), -1);
    EXPECT_EQ(match(engine, "MATCH(55,A1:A20,0)"), 6);
    wb.mutableValue(wb.cellId({0, 5, 0})) = Value::number(56);
    EXPECT_EQ(match(engine, "MATCH(55,A1:A20,0)"), -1);
    EXPECT_EQ(match(engine, "MATCH(56,A1:A20,1)"), 6);

    Workbook copy = wb;
    copy.setValue({0, 0, 0}, Value::number(56));
    Engine other(copy);
    EXPECT_EQ(match(other, "MATCH(56,A1:A20,0)"), 1);
    EXPECT_EQ(match(engine, "MATCH(56,A1:A20,0)"), 6);
    wb.setValue({0, 5, 0}, Value::number(50));
    EXPECT_EQ(match(engine, "MATCH(50,A1:A20,0)"), 6);
    EXPECT_EQ(match(other, "MATCH(50,A1:A20,0)"), -1);

    wb.setFormula({0, 5, 0}, "100-35");
    engine.calculateFull();
    EXPECT_EQ(match(engine, "MATCH(65,A1:A20,0)"), 6);
    EXPECT_EQ(match(engine, "MATCH(62,A1:A20,1)"), 5);
}

}  // namespace
}  // namespace quorix::sheet
