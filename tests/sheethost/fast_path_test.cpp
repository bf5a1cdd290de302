// The numeric form of formulas, interpreted and as machine code, against the
// general evaluator: every workbook fixture and example recalculated several
// times on each path, compared cell by cell bit for bit, and the cases where
// the numeric form must hand over (types changing between recalculations,
// errors, lazy branches).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sheethost/calc/engine.h"
#include "sheethost/io/load.h"
#include "tests/sheethost/fixture.h"
#include "tests/support/temp_dirs.h"

namespace quorix::sheet {
namespace {

enum class Path { General, Interpreted, Native };
constexpr Path kFastPaths[] = {Path::Interpreted, Path::Native};
constexpr Path kAllPaths[] = {Path::General, Path::Interpreted, Path::Native};

void use(Engine& engine, Path path) {
    engine.setFastPath(path != Path::General);
    engine.setNativeCode(path == Path::Native);
}

const char* nameOf(Path path) {
    return path == Path::General ? "general path" : path == Path::Interpreted ? "interpreted numeric form" : "machine code";
}

// Same type and the same bits: -0 differs from 0, texts and error codes must match.
bool sameBits(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case ValueType::Number:
    case ValueType::Bool: {
        double x = a.num(), y = b.num();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case ValueType::Text: return a.str() == b.str();
    case ValueType::Error: return a.err() == b.err();
    default: return a == b;
    }
}

std::string describe(const Value& v) {
    switch (v.type()) {
    case ValueType::Number: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v.num());
        return buf;
    }
    case ValueType::Bool: return v.boolValue() ? "TRUE" : "FALSE";
    case ValueType::Text: return "\"" + v.str() + "\"";
    case ValueType::Error: return std::string(errorText(v.err()));
    case ValueType::Empty: return "(empty)";
    default: return "(other)";
    }
}

// Functions the engine does not know (the add-in's, in the examples) get a
// deterministic stand-in: a number from the call count and the arguments,
// now and then a text, an error or a boolean, so cells change type between
// recalculations. Calls in another order or number would change the results.
struct StandIns {
    uint64_t calls = 0;
    void bindAll(Engine& engine) {
        engine.prepare();
        for (int32_t i = 0; i < engine.externals().size(); ++i) {
            const auto& slot = engine.externals().slot(i);
            if (slot.bound) continue;
            ExternalFunction f;
            f.name = slot.name;
            f.hook = [this, i](ExternalCall& call) -> Value {
                uint64_t n = ++calls;
                double acc = 0.1 * double(i + 1);
                for (const Value& a : call.args)
                    if (a.isNumber()) acc += a.num() * 0.37;
                switch (n % 47) {
                case 11: return Value::text("stand-in");
                case 23: return Value::error(ErrorCode::NA);
                case 31: return Value::boolean(true);
                case 41: return Value::number(0);
                default: break;
                }
                return Value::number(std::fmod(std::fabs(acc) + double(n) * 0.6180339887, 1.0) + 0.01);
            };
            engine.registerFunction(std::move(f));
        }
    }
};

// Between recalculations some constants change: a number becomes a text, an
// error, empty, and a number again, the same way on both paths.
void perturb(Workbook& wb, int round) {
    if (round == 0) return;
    int k = 0;
    for (int32_t id = 0; id < wb.cellCount(); ++id) {
        if (wb.formulaOf(id) >= 0) continue;
        Value& v = wb.mutableValue(id);
        if (!v.isNumber() && !v.isText() && !v.isEmpty()) continue;
        if (++k % 9 != round % 9) continue;
        switch (round % 4) {
        case 1: v = Value::text("x"); break;
        case 2: v = Value::error(ErrorCode::Div0); break;
        case 3: v = Value(); break;
        default: v = Value::number(double(id % 13) - 4.5); break;
        }
    }
}

// The values of every cell after each of `rounds` recalculations.
std::vector<std::vector<Value>> recalcRounds(const std::string& file, Path path, int rounds) {
    Workbook wb = loadWorkbook(file);
    Engine engine(wb);
    use(engine, path);
    StandIns standIns;
    standIns.bindAll(engine);
    std::vector<std::vector<Value>> out;
    for (int round = 0; round < rounds; ++round) {
        perturb(wb, round);
        engine.calculateFull();
        std::vector<Value> values;
        for (int32_t id = 0; id < wb.cellCount(); ++id) values.push_back(wb.valueById(id));
        out.push_back(std::move(values));
    }
    return out;
}

std::vector<std::string> workbookFiles() {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::string root = ::quorix::testing::sourceDir();
    for (const char* dir : {"/examples", "/tests/sheethost/writers"})
        for (const auto& e : fs::directory_iterator(root + dir)) {
            std::string ext = e.path().extension().string();
            if (ext == ".xlsx" || ext == ".xlsm" || ext == ".ods") files.push_back(e.path().string());
        }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FastPath, EveryFixtureAndExampleGivesTheGeneralResultsBitForBit) {
    auto files = workbookFiles();
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto general = recalcRounds(file, Path::General, 6);
        for (Path path : kFastPaths) {
            SCOPED_TRACE(nameOf(path));
            auto fast = recalcRounds(file, path, 6);
            ASSERT_EQ(general.size(), fast.size());
            for (size_t round = 0; round < general.size(); ++round) {
                ASSERT_EQ(general[round].size(), fast[round].size());
                int shown = 0;
                for (size_t id = 0; id < general[round].size(); ++id)
                    if (!sameBits(general[round][id], fast[round][id]) && shown++ < 5)
                        ADD_FAILURE() << "round " << round << " cell " << id << ": general "
                                      << describe(general[round][id]) << ", fast " << describe(fast[round][id]);
            }
        }
    }
}

// Formulas of every shape the numeric form knows and several it hands over,
// on the shared fixture: both paths give the same values.
TEST(FastPath, FormulaShapesOnTheFixtureGiveTheGeneralResults) {
    const char* formulas[] = {
        "A1+A2*A3-A4/2",   "A1^A2+2^0.5",     "-A1%",           "A1-A1*1.0000000000000002",
        "A1/D2",           "B1+1",            "B2+1",           "B3*2",
        "C1*2",            "C2+1",            "A1>B1",          "A1=B3",
        "IF(A1>A2,1,2)",   "IF(A1<A2,A3)",    "IF(D1,A1,A2)",   "IF(B1,1,2)",
        "IF(A1>=1,B1,C1)", "IFERROR(A1/D2,-1)", "IFNA(C2,5)",   "IFERROR(A1*2,0)",
        "CHOOSE(A2,A1,A2*10,A3)", "CHOOSE(D4,1,2)", "CHOOSE(A1+0.9,7,8)", "SUM(A1:A4)",
        "SUM(A1:D4)",      "SUM(A1:A4,D1,5)", "SUM(A1:A4,B2)",  "SUM(C1:C4)",
        "SUM(A:A)",        "MAX(A1:A4)+MIN(D1,D2)", "ROUND(A1/3,2)", "AND(A1>0,A2<5)",
        "(A1>0)+1",        "0^0",             "0^-1",           "A1&\"x\"",
        "Rate*A4",         "Local+1",         "LET(x,A1*2,x+1)", "+A1",
        "SUM(A1:A2 A2:A3)", "IF(A1>0,SUM(A1:A3),SUM(D1:D4))", "1E308*10", "A1*-0",
        "-0*A1+0",          "IF(A1=1,TRUE,FALSE)", "IF(A1=1,\"one\",\"other\")", "ABS(D1)^0.5",
        "B1*A1",            "A1*C1",           "2-B3",           "C2/2",
        "A1=C1",            "A2>1",            "D2>=B2",         "A1/D2*2",
        "2^A1^A2",          "A4^0.5+A4^0.5",   "D1^0.5",         "OR(A1=0,A2=2)",
        "AND(A1,B2,D3)",    "OR(D2,D3)",       "AND(A1,B1)",     "MIN(A1:A4,D1)+MAX(D1:D4)",
        // Comparisons within and just beyond 1e-15 of the larger size.
        "A1=A1*(1+4E-16)",  "A1*(1+4E-16)>A1", "A3*(1+3E-15)>A3", "A3<>A3*(1-3E-15)",
        "IF(A2*(1+1E-16)<=A2,1,2)", "MIN(A3,A3*(1+1E-17))", "MAX(-0,0)+0", "-A1%*0",
        // Scalar builtins through their numeric kernels, with their errors.
        "EXP(A1)+LN(A2)",   "LOG(A3,A2)+LOG10(A4)", "SQRT(A1-A4)", "POWER(A2,-A1)",
        "ROUND(A1/7,2)+ROUNDUP(A1/7,1)-ROUNDDOWN(-A1/7,0)", "INT(-A1/3)+MOD(A1*7,-3)", "ABS(D1)+SIGN(-A1)",
        "NOT(A1>2)",        "NOT(D1)",         "NOT(A1)+1",      "EXP(1000)",
        "LN(A1-A1)",        "MOD(A1,A1-A1)",   "LOG(A1,1)",      "ROUND(B1,1)",
        "IF(AND(A1>0,NOT(A2<0)),EXP(-A1*0.1),MIN(A1,2))", "1-EXP(-A1*A2)", "MAX(MIN(LN(A2),1),0)",
        "A1+SQRT(A2)*(A3+LN(A4+EXP(A1)))", "TRUNC(A4/3)+ROUND(A1)", "LOG(A4)", "ABS(TRUE)",
        "IFS(A1>5,1,A1>0,A2*2)", "IFS(A1<0,1)",   "IFS(D1,A1,1,2)", "IFS(A1>0,A1,A2>0)",
        "CHOOSE(A2,A1,A2*10,A3)*2", "CHOOSE(A1>0,5,6)+1", "CHOOSE(A1*1E300,1,2)",
        "SUMPRODUCT(A1:A4,D1:D4)", "SUMPRODUCT(A1:A2,B1:B2)", "SUMPRODUCT(A1:A4,A1:B1)", "SUMPRODUCT(A1:A4)+1",
        "SUMPRODUCT(A1:A4*2,D1:D4)", "SUMPRODUCT(A1:A4,C1:C4)", "IF(A1>0,SUMPRODUCT(A1:A4,D1:D4),0)",
        "INDEX(A1:A4,MATCH(A3,A1:A4,1))*2+VLOOKUP(A1,A1:D4,4,TRUE)", "VLOOKUP(A2,A1:B4,2,FALSE)",
        "VLOOKUP(B1,A1:B4,1,TRUE)+1", "HLOOKUP(A1,A1:D4,2,TRUE)*A2", "2*INDEX(A1:A4,3)", "INDEX(A1:A4,2)+1", "-INDEX(A1:D4,1,2)", "INDEX(A1:A4,2)", "ISREF(INDEX(A1:A4,2))",
        "ROW(INDEX(A1:A4,3))*2", "INDEX(A1:D4,2,3)*1", "INDEX(A1:D4,1,4)>A1", "INDEX(A1:A4,0)*2",
        "SUMPRODUCT(A1:D1,A2:D2,A3:D3)", "SUMPRODUCT(A1:A4,A5:A8)", "SUMPRODUCT(A1:A2,D1:D2)", "SUMPRODUCT(A1:A4,A1:A4)",
        // Deeper than the machine code's registers: interpreted.
        "1+(2+(3+(4+(5+(6+(7+(8+(9+(10+A1)))))))))", "A1/(A2-A2)+1", "(A1+1E-300)^2^0.5",
    };
    auto run = [&](Path path) {
        Workbook wb = testing::makeFixture();
        for (size_t i = 0; i < std::size(formulas); ++i) wb.setFormula({0, int32_t(i), 5}, formulas[i]);
        Engine engine(wb);
        use(engine, path);
        engine.calculateFull();
        std::vector<Value> out;
        for (size_t i = 0; i < std::size(formulas); ++i) out.push_back(wb.value({0, int32_t(i), 5}));
        return out;
    };
    auto general = run(Path::General);
    for (Path path : kFastPaths) {
        SCOPED_TRACE(nameOf(path));
        auto fast = run(path);
        for (size_t i = 0; i < std::size(formulas); ++i)
            EXPECT_TRUE(sameBits(general[i], fast[i]))
                << formulas[i] << ": general " << describe(general[i]) << ", fast " << describe(fast[i]);
    }
}

// Lookups keep an index of a table of constants from one recalculation to
// the next: on every path they give the general evaluator's results, also
// after constants of the table change (one makes it unsorted).
TEST(FastPath, LookupShapesGiveTheGeneralResults) {
    const char* formulas[] = {
        "VLOOKUP(A1,T!$A$1:$C$120,2)",
        "VLOOKUP(A1,T!$A$1:$C$120,3,TRUE)&\"!\"",
        "VLOOKUP(INT(A1),T!$A$1:$C$120,2,FALSE)*2",
        "INDEX(T!$B$1:$B$120,MATCH(A1,T!$A$1:$A$120,1))",
        "INDEX(T!$B$1:$B$120,MATCH(A1,T!$A$1:$A$120))*(1+A3/100)",
        "INDEX(T!$A$1:$C$120,MATCH(INT(A1),T!$A$1:$A$120,0),3)",
        "MATCH(A1,T!$A$1:$A$120,-1)",
        "MATCH(A2,T!$D$1:$D$120,0)",
        "HLOOKUP(A1,T!$F$1:$AD$2,2)",
        "MATCH(A1,T!$F$1:$AD$1,1)+MATCH(A1*2,T!$A$1:$A$120)",
        "LOOKUP(A1,T!$A$1:$A$120,T!$B$1:$B$120)",
        "XLOOKUP(A1,T!$A$1:$A$120,T!$B$1:$B$120,0,-1)",
        "XLOOKUP(A1,T!$A$1:$A$120,T!$C$1:$C$120,\"none\",1,2)",
        "XLOOKUP(A2,T!$D$1:$D$120,T!$A$1:$A$120,-1,0,-1)",
        "XMATCH(A1,T!$A$1:$A$120,1)",
        "XMATCH(A2,T!$D$1:$D$120)",
        "SUM(A1,INDEX(T!$B$1:$B$120,A3))",
        "IFERROR(VLOOKUP(A1,T!$A$1:$B$120,2,FALSE),-1)",
        "IF(MATCH(A1,T!$A$1:$A$120)>60,1,2)",
    };
    auto run = [&](Path path) {
        Workbook wb;
        wb.addSheet("S");
        wb.addSheet("T");
        for (int32_t r = 0; r < 120; ++r) {
            wb.setValue({1, r, 0}, Value::number(r));
            wb.setValue({1, r, 1}, Value::number(0.0005 * (1 + r * r / 400.0)));
            wb.setValue({1, r, 2}, Value::text("band " + std::to_string(r / 10)));
            wb.setValue({1, r, 3}, Value::text("key" + std::to_string((r * 37) % 120)));
        }
        for (int32_t c = 0; c < 25; ++c) {
            wb.setValue({1, 0, 5 + c}, Value::number(c * 5));
            wb.setValue({1, 1, 5 + c}, Value::number(c * 0.25));
        }
        for (size_t i = 0; i < std::size(formulas); ++i) wb.setFormula({0, int32_t(i), 5}, formulas[i]);
        Engine engine(wb);
        use(engine, path);
        std::vector<std::vector<Value>> rounds;
        for (int round = 0; round < 8; ++round) {
            wb.setValue({0, 0, 0}, Value::number(std::fmod(round * 17.3, 125.0) - 2));
            wb.setValue({0, 1, 0}, round % 3 == 0 ? Value::number(round) : Value::text("KEY" + std::to_string(round * 11)));
            wb.setValue({0, 2, 0}, Value::number(1 + (round * 7) % 120));
            if (round == 3) wb.setValue({1, 50, 0}, Value::number(49.5));
            if (round == 5) wb.setValue({1, 60, 0}, Value::number(5));  // the ages are no longer sorted
            if (round == 6) wb.setValue({1, 33, 3}, Value::text("KEY66"));
            engine.calculateFull();
            std::vector<Value> values;
            for (size_t i = 0; i < std::size(formulas); ++i) values.push_back(wb.value({0, int32_t(i), 5}));
            rounds.push_back(std::move(values));
        }
        return rounds;
    };
    auto general = run(Path::General);
    for (Path path : kFastPaths) {
        SCOPED_TRACE(nameOf(path));
        auto fast = run(path);
        for (size_t round = 0; round < general.size(); ++round)
            for (size_t i = 0; i < std::size(formulas); ++i)
                EXPECT_TRUE(sameBits(general[round][i], fast[round][i]))
                    << "round " << round << ": " << formulas[i] << ": general " << describe(general[round][i])
                    << ", fast " << describe(fast[round][i]);
    }
    // The rate of the age found, on the general path: A1 = 15.3 in round 1,
    // 32.6 in round 2, 84.5 in round 5 (past the 5 out of order in A61).
    for (auto [round, age] : {std::pair{1, 15}, {2, 32}, {5, 84}})
        EXPECT_EQ(general[size_t(round)][3].num(), 0.0005 * (1 + age * age / 400.0)) << "round " << round;
    EXPECT_EQ(general[1][6].err(), ErrorCode::NA);  // MATCH(..., -1) on ascending ages stops at the first
}

// Formulas filled down share one function of machine code, each reading its
// own cells: a text or an error in one row sends only that row's formula to
// the interpreter, the others go on as numbers.
TEST(FastPath, FormulasFilledDownKeepTheirOwnCells) {
    auto run = [](Path path, std::vector<std::vector<Value>>& rounds) {
        Workbook wb;
        wb.addSheet("S");
        for (int32_t r = 0; r < 40; ++r) {
            wb.setValue({0, r, 0}, Value::number(1.5 * r - 7));
            if (r > 0) {
                const std::string row = std::to_string(r);  // the row above, as A1 text
                wb.setFormula({0, r, 1}, "IF(OR(A" + row + "=0,A" + row + ">20),0.5,1)*(A" + row + "*B" + row +
                                             "+1)/(1+$C$1)^A" + row);
                wb.setFormula({0, r, 2}, "MIN(B" + std::to_string(r + 1) + "*2,A" + row + "-1)");
            }
        }
        wb.setValue({0, 0, 1}, Value::number(1));
        wb.setValue({0, 0, 2}, Value::number(0.035));
        Engine engine(wb);
        use(engine, path);
        for (int round = 0; round < 4; ++round) {
            if (round == 1) wb.setValue({0, 9, 0}, Value::text("nine"));
            if (round == 2) wb.setValue({0, 20, 0}, Value::error(ErrorCode::NA));
            if (round == 3) wb.setValue({0, 9, 0}, Value::number(0));
            engine.calculateFull();
            std::vector<Value> values;
            for (int32_t r = 0; r < 40; ++r)
                for (int32_t c = 1; c < 3; ++c) values.push_back(wb.value({0, r, c}));
            rounds.push_back(std::move(values));
        }
        return engine.nativeFormulas();
    };
    std::vector<std::vector<Value>> general, interpreted, native;
    run(Path::General, general);
    run(Path::Interpreted, interpreted);
    EXPECT_EQ(run(Path::Native, native), native::available() ? 78u : 0u);
    for (size_t round = 0; round < general.size(); ++round)
        for (size_t k = 0; k < general[round].size(); ++k) {
            EXPECT_TRUE(sameBits(general[round][k], interpreted[round][k])) << "round " << round << " value " << k;
            EXPECT_TRUE(sameBits(general[round][k], native[round][k]))
                << "round " << round << " value " << k << ": general " << describe(general[round][k]) << ", native "
                << describe(native[round][k]);
        }
}

// SUMPRODUCT filled down reads each row's own cells in machine code, with
// the weights' row shared; a row whose cells stop being numbers goes to the
// interpreter alone.
TEST(FastPath, SumProductFilledDownReadsItsOwnRow) {
    auto run = [](Path path, std::vector<Value>& values) {
        Workbook wb;
        wb.addSheet("S");
        for (int32_t c = 0; c < 4; ++c) wb.setValue({0, 0, c}, Value::number(0.25 * (c + 1)));
        for (int32_t r = 1; r < 30; ++r) {
            for (int32_t c = 0; c < 4; ++c) wb.setValue({0, r, c}, Value::number(r * 1.5 - c * 0.7));
            const std::string row = std::to_string(r + 1);
            wb.setFormula({0, r, 4}, "SUMPRODUCT(A" + row + ":D" + row + ",$A$1:$D$1)*2-A" + row);
        }
        Engine engine(wb);
        use(engine, path);
        for (int round = 0; round < 3; ++round) {
            if (round == 1) wb.setValue({0, 7, 2}, Value::text("x"));
            if (round == 2) wb.setValue({0, 7, 2}, Value::number(-0.0));
            engine.calculateFull();
            for (int32_t r = 1; r < 30; ++r) values.push_back(wb.value({0, r, 4}));
        }
        return engine.nativeFormulas();
    };
    std::vector<Value> general, interpreted, native;
    run(Path::General, general);
    run(Path::Interpreted, interpreted);
    EXPECT_EQ(run(Path::Native, native), native::available() ? 29u : 0u);
    for (size_t k = 0; k < general.size(); ++k) {
        EXPECT_TRUE(sameBits(general[k], interpreted[k])) << "value " << k;
        EXPECT_TRUE(sameBits(general[k], native[k]))
            << "value " << k << ": general " << describe(general[k]) << ", native " << describe(native[k]);
    }
}

// One formula over inputs that change between recalculations: the expected
// value after each round, on both paths.
struct RoundsCase {
    const char* name;
    const char* formula;             // reads A1 and B1
    std::vector<Value> a1, b1;       // per round
    std::vector<Value> expected;     // F1 per round
};

class FastPathRounds : public ::testing::TestWithParam<RoundsCase> {};

TEST_P(FastPathRounds, ValuesAfterEachRecalculation) {
    const RoundsCase& c = GetParam();
    for (Path path : kAllPaths) {
        SCOPED_TRACE(nameOf(path));
        Workbook wb;
        wb.addSheet("S");
        wb.setFormula({0, 0, 5}, c.formula);
        Engine engine(wb);
        use(engine, path);
        for (size_t round = 0; round < c.expected.size(); ++round) {
            wb.setValue({0, 0, 0}, c.a1[round]);
            wb.setValue({0, 0, 1}, c.b1[round]);
            engine.calculateFull();
            const Value& got = wb.value({0, 0, 5});
            EXPECT_TRUE(sameBits(got, c.expected[round]))
                << "round " << round << ": " << describe(got) << ", expected " << describe(c.expected[round]);
        }
    }
}

Value num(double d) { return Value::number(d); }
Value text(const char* s) { return Value::text(s); }
Value err(ErrorCode e) { return Value::error(e); }
Value boolean(bool b) { return Value::boolean(b); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FastPathRounds,
    ::testing::Values(
        RoundsCase{"NumberBecomesTextThenErrorThenNumber", "A1*2+B1",
                   {num(3), text("abc"), err(ErrorCode::NA), text("4"), num(5)},
                   {num(1), num(1), num(1), num(1), Value()},
                   {num(7), err(ErrorCode::Value), err(ErrorCode::NA), num(9), num(10)}},
        RoundsCase{"DivisionByZero", "A1/B1",
                   {num(1), num(1), num(0), num(-2)},
                   {num(4), num(0), num(0), Value()},
                   {num(0.25), err(ErrorCode::Div0), err(ErrorCode::Div0), err(ErrorCode::Div0)}},
        RoundsCase{"ComparisonOfNumberAndText", "IF(A1<B1,1,2)",
                   {num(5), num(5), text("b"), num(5)},
                   {num(6), text("a"), text("A"), boolean(false)},
                   {num(1), num(1), num(2), num(1)}},
        RoundsCase{"ComparisonResultAsValue", "A1>B1",
                   {num(2), num(1), text("x"), err(ErrorCode::Ref)},
                   {num(1), num(2), num(1), num(0)},
                   {boolean(true), boolean(false), boolean(true), err(ErrorCode::Ref)}},
        RoundsCase{"TypeOfTheResultChanges", "IF(A1,B1,A1*3)",
                   {num(1), num(0), num(1), text("TRUE"), text("maybe")},
                   {num(2), num(2), text("t"), num(8), num(1)},
                   {num(2), num(0), text("t"), num(8), err(ErrorCode::Value)}},
        RoundsCase{"SumOverARangeThatGainsAnError", "SUM(A1:B1)+1",
                   {num(1), num(1), err(ErrorCode::Num), text("7")},
                   {num(2), boolean(true), num(2), num(2)},
                   {num(4), num(2), err(ErrorCode::Num), num(3)}},
        RoundsCase{"SumsBelowTheFifteenthDigitAreZero", "A1+B1",
                   {num(1), num(1.7e308), num(0.1)},
                   {num(-1.0000000000000002), num(1.7e308), num(0.2)},
                   {num(0), err(ErrorCode::Num), num(0.1 + 0.2)}},
        RoundsCase{"PowerErrors", "A1^B1",
                   {num(0), num(0), num(-8), num(2)},
                   {num(0), num(-1), num(1.0 / 3), num(0.5)},
                   {err(ErrorCode::Num), err(ErrorCode::Div0), err(ErrorCode::Num), num(std::pow(2.0, 0.5))}},
        RoundsCase{"BuiltinsOfNumbersAndTheirErrors", "EXP(A1)*LN(B1)+1",
                   {num(1), num(1000), num(1), text("2"), num(-0.5)},
                   {num(2), num(2), num(0), num(2), num(1)},
                   {num(std::exp(1.0) * std::log(2.0) + 1), err(ErrorCode::Num), err(ErrorCode::Num),
                    num(std::exp(2.0) * std::log(2.0) + 1), num(1)}},
        RoundsCase{"SumProductOverCellsThatChangeType", "SUMPRODUCT(A1:B1,A1:B1)*2",
                   {num(3), text("x"), err(ErrorCode::Div0), Value(), num(1e200)},
                   {num(4), num(4), num(4), num(4), num(1e200)},
                   {num(50), num(32), err(ErrorCode::Div0), num(32), err(ErrorCode::Num)}},
        RoundsCase{"ChooseOutOfRange", "CHOOSE(A1,B1,B1*2)",
                   {num(1), num(2.7), num(3), text("x")},
                   {num(5), num(5), num(5), num(5)},
                   {num(5), num(10), err(ErrorCode::Value), err(ErrorCode::Value)}}),
    [](const ::testing::TestParamInfo<RoundsCase>& info) { return std::string(info.param.name); });

// Lazy branches: the add-in call in the branch not taken is not made, and
// the calls that are made come in the formulas' order.
TEST(FastPath, UntakenBranchCallsNoExternalAndCallsKeepTheirOrder) {
    for (Path path : kAllPaths) {
        SCOPED_TRACE(nameOf(path));
        Workbook wb;
        wb.addSheet("S");
        wb.setFormula({0, 0, 1}, "IF(A1>0,Probe(1),Probe(2))");
        wb.setFormula({0, 1, 1}, "CHOOSE(A1+2,Probe(3),Probe(4),Probe(5))");
        wb.setFormula({0, 2, 1}, "IFERROR(1/A1,Probe(6))");
        wb.setFormula({0, 3, 1}, "Probe(7)*2+Probe(8)");
        Engine engine(wb);
        use(engine, path);
        std::vector<double> seen;
        ExternalFunction probe;
        probe.name = "Probe";
        probe.hook = [&seen](ExternalCall& call) {
            seen.push_back(call.args[0].num());
            return call.args[0];
        };
        engine.registerFunction(std::move(probe));
        wb.setValue({0, 0, 0}, Value::number(1));
        engine.calculateFull();
        EXPECT_EQ(seen, (std::vector<double>{1, 5, 7, 8}));
        seen.clear();
        wb.setValue({0, 0, 0}, Value::number(0));
        engine.calculateFull();
        EXPECT_EQ(seen, (std::vector<double>{2, 4, 6, 7, 8}));
        EXPECT_EQ(wb.value({0, 3, 1}).num(), 22);
    }
}

}  // namespace
}  // namespace quorix::sheet
