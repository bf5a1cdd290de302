// Recalculation: one evaluation per formula in a fixed order with
// dependencies first, cycles, array formulas, short-circuiting and the
// external-function registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>


#include "sheethost/calc/engine.h"

namespace quorix::sheet {
namespace {

CellAddress at(int32_t sheet, const char* name) {
    auto rc = parseCellName(name);
    return {sheet, rc->first, rc->second};
}

std::vector<std::string> orderNames(Engine& e) {
    std::vector<std::string> out;
    for (int32_t f : e.evaluationOrder()) {
        const auto& a = e.workbook().formulas()[size_t(f)].anchor;
        out.push_back(e.workbook().sheet(a.sheet).name + "!" + cellName(a.row, a.col));
    }
    return out;
}

// A function counting its calls, returning its first argument.
struct Counter {
    int calls = 0;
    ExternalFunction function(const char* name = "COUNTCALL") {
        ExternalFunction f;
        f.name = name;
        f.argKinds = {ArgKind::Value};
        f.hook = [this](ExternalCall& c) {
            ++calls;
            return c.args.empty() ? Value::number(0) : c.args[0];
        };
        return f;
    }
};

TEST(Recalculation, OrderPutsDependenciesFirstThenSheetRowColumn) {
    Workbook wb;
    wb.addSheet("S1");
    wb.addSheet("S2");
    wb.setFormula(at(0, "B1"), "1");
    wb.setFormula(at(0, "A1"), "C3*2");       // reads C3, which comes later
    wb.setFormula(at(0, "C3"), "S2!A1+1");    // reads the second sheet
    wb.setFormula(at(0, "A2"), "SUM(A3:A9)"); // reads a range holding a formula
    wb.setFormula(at(0, "A5"), "7");
    wb.setFormula(at(1, "A1"), "5");
    wb.setFormula(at(1, "B1"), "S1!A1");
    Engine engine(wb);
    std::vector<std::string> expected = {"S2!A1", "S1!C3", "S1!A1", "S1!B1", "S1!A5", "S1!A2", "S2!B1"};
    EXPECT_EQ(orderNames(engine), expected);
    engine.calculateFull();
    EXPECT_EQ(wb.value(at(1, "B1")).num(), 12);
    EXPECT_EQ(wb.value(at(0, "A2")).num(), 7);
    // The same order again, and after an unrelated value changes.
    wb.setValue(at(0, "Z9"), Value::number(1));
    EXPECT_EQ(orderNames(engine), expected);
}

TEST(Recalculation, EveryFormulaEvaluatedOncePerRecalculation) {
    Workbook wb;
    wb.addSheet("S");
    Counter counter;
    Engine engine(wb);
    engine.registerFunction(counter.function());
    for (int r = 0; r < 50; ++r) wb.setFormula({0, r, 0}, "COUNTCALL(" + std::to_string(r) + ")+" + (r ? "A" + std::to_string(r) : "0"));
    engine.calculateFull();
    EXPECT_EQ(counter.calls, 50);
    engine.calculateFull();
    EXPECT_EQ(counter.calls, 100);
    EXPECT_EQ(wb.value({0, 49, 0}).num(), 49.0 * 50 / 2);
}

TEST(Recalculation, ConditionalsEvaluateOnlyTheBranchTaken) {
    Workbook wb;
    wb.addSheet("S");
    Counter counter;
    Engine engine(wb);
    engine.registerFunction(counter.function());
    const char* formulas[] = {
        "IF(TRUE,1,COUNTCALL(1))", "IF(FALSE,COUNTCALL(1),2)", "IFERROR(1,COUNTCALL(1))", "IFNA(1/0,COUNTCALL(1))",
        "CHOOSE(2,COUNTCALL(1),2,COUNTCALL(3))", "IF(1/0,COUNTCALL(1),COUNTCALL(2))",
    };
    for (int i = 0; i < 6; ++i) wb.setFormula({0, i, 0}, formulas[i]);
    wb.setFormula({0, 10, 0}, "AND(FALSE,COUNTCALL(TRUE))");  // AND evaluates every argument
    engine.calculateFull();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(wb.value({0, 3, 0}).err(), ErrorCode::Div0);
    EXPECT_EQ(wb.value({0, 5, 0}).err(), ErrorCode::Div0);
}

TEST(Recalculation, CycleIsReportedOnceAndItsCellsShowAnError) {
    Workbook wb;
    wb.addSheet("S");
    wb.setFormula(at(0, "A1"), "B1+1");
    wb.setFormula(at(0, "B1"), "A1+1");
    wb.setFormula(at(0, "C1"), "A1*2");
    wb.setFormula(at(0, "D1"), "D1");
    Engine engine(wb);
    engine.calculateFull();
    engine.calculateFull();
    for (const char* c : {"A1", "B1", "C1", "D1"}) EXPECT_TRUE(wb.value(at(0, c)).isError()) << c;
    int reports = 0;
    for (const auto& p : engine.problems()) reports += p.find("circular reference") != std::string::npos;
    EXPECT_EQ(reports, 2);
}

TEST(Recalculation, IterativeCalculationSolvesACycle) {
    Workbook wb;
    wb.addSheet("S");
    wb.calc.iterate = true;
    wb.calc.iterateCount = 200;
    wb.calc.iterateDelta = 1e-12;
    wb.setFormula(at(0, "A1"), "A1/2+1");  // converges to 2
    Engine engine(wb);
    engine.calculateFull();
    EXPECT_NEAR(wb.value(at(0, "A1")).num(), 2.0, 1e-9);
}

TEST(Recalculation, LongChainsNeedNoRecursion) {
    Workbook wb;
    wb.addSheet("S");
    const int n = 10000;
    for (int r = n - 1; r >= 1; --r) wb.setFormula({0, r, 0}, "A" + std::to_string(r) + "+1");
    wb.setValue({0, 0, 0}, Value::number(1));
    Engine engine(wb);
    engine.calculateFull();
    EXPECT_EQ(wb.value({0, n - 1, 0}).num(), n);
}

TEST(Recalculation, ArrayFormulasFillTheirRange) {
    Workbook wb;
    wb.addSheet("S");
    for (int r = 0; r < 3; ++r) {
        wb.setValue({0, r, 0}, Value::number(r + 1));
        wb.setValue({0, r, 1}, Value::number(10 * (r + 1)));
    }
    wb.setArrayFormula(at(0, "D1"), 2, 2, "{1,2;3,4}*10");
    wb.setArrayFormula(at(0, "F1"), 3, 1, "A1:A3*B1:B3");
    wb.setArrayFormula(at(0, "G1"), 1, 1, "SUM(A1:A3*B1:B3)");
    wb.setArrayFormula(at(0, "H1"), 3, 2, "{1,2}");         // one row repeats down
    wb.setArrayFormula(at(0, "J1"), 3, 1, "{1;2}");         // beyond the array: #N/A
    wb.setArrayFormula(at(0, "K1"), 3, 1, "IF(A1:A3>1,\"big\",\"small\")");
    wb.setFormula(at(0, "L2"), "A1:A3*2");                  // implicit intersection with row 2
    Engine engine(wb);
    engine.calculateFull();
    EXPECT_EQ(wb.value(at(0, "E2")).num(), 40);
    EXPECT_EQ(wb.value(at(0, "F3")).num(), 90);
    EXPECT_EQ(wb.value(at(0, "G1")).num(), 140);
    EXPECT_EQ(wb.value(at(0, "I3")).num(), 2);
    EXPECT_EQ(wb.value(at(0, "J3")).err(), ErrorCode::NA);
    EXPECT_EQ(wb.value(at(0, "K1")).str(), "small");
    EXPECT_EQ(wb.value(at(0, "K3")).str(), "big");
    EXPECT_EQ(wb.value(at(0, "L2")).num(), 4);
}

TEST(ExternalFunctions, UnknownUntilRegisteredThenResolvedWithoutRecompiling) {
    Workbook wb;
    wb.addSheet("S");
    wb.setValue(at(0, "A1"), Value::number(3));
    wb.setFormula(at(0, "B2"), "MYFN(A1:A3, A1)+1");
    Engine engine(wb);
    engine.calculateFull();
    EXPECT_EQ(wb.value(at(0, "B2")).err(), ErrorCode::Name);
    EXPECT_NE(std::find(engine.problems().begin(), engine.problems().end(), "unknown function MYFN"), engine.problems().end());

    std::optional<CellAddress> seenCaller;
    Value seenFirst;
    ExternalFunction f;
    f.name = "myfn";
    f.argKinds = {ArgKind::Reference, ArgKind::Value};
    f.hook = [&](ExternalCall& call) {
        seenCaller = call.caller;
        seenFirst = call.args[0];
        return Value::number(call.args[1].num() * 2);
    };
    engine.registerFunction(f);
    size_t orderBefore = engine.evaluationOrder().size();
    engine.calculateFull();
    EXPECT_EQ(wb.value(at(0, "B2")).num(), 7);
    ASSERT_TRUE(seenCaller.has_value());
    EXPECT_EQ(*seenCaller, at(0, "B2"));
    ASSERT_TRUE(seenFirst.isRef());
    EXPECT_EQ(seenFirst.ref().rows(), 3);
    EXPECT_EQ(engine.evaluationOrder().size(), orderBefore);

    EXPECT_TRUE(engine.unregisterFunction("MYFN"));
    engine.calculateFull();
    EXPECT_EQ(wb.value(at(0, "B2")).err(), ErrorCode::Name);
}

// A hook reads what it captured after it has unregistered or replaced its
// own function: the function lives until its call is over.
TEST(ExternalFunctions, AFunctionMayUnregisterOrReplaceItselfWhileItRuns) {
    struct Case {
        const char* what;
        bool replace;
        Value afterwards;
    };
    const Case cases[] = {
        {"unregistered", false, Value::error(ErrorCode::Name)},
        {"replaced", true, Value::number(2)},
    };
    for (const Case& c : cases) {
        Workbook wb;
        wb.addSheet("S");
        wb.setFormula(at(0, "A1"), "SELF()");
        Engine engine(wb);
        auto kept = std::make_shared<std::string>("still here");
        ExternalFunction f;
        f.name = "SELF";
        f.isVolatile = true;
        f.hook = [&engine, replace = c.replace, kept](ExternalCall&) {
            if (replace) {
                ExternalFunction next;
                next.name = "SELF";
                next.isVolatile = true;
                next.hook = [](ExternalCall&) { return Value::number(2); };
                engine.registerFunction(std::move(next));
            } else {
                engine.unregisterFunction("SELF");
            }
            return Value::text(*kept);
        };
        engine.registerFunction(std::move(f));
        kept.reset();
        engine.calculateFull();
        EXPECT_TRUE(wb.value(at(0, "A1")) == Value::text("still here")) << c.what;
        engine.calculateFull();
        EXPECT_TRUE(wb.value(at(0, "A1")) == c.afterwards) << c.what;
    }
}

TEST(ExternalFunctions, RecalculationFromAFunctionRunByNameButNotFromACell) {
    Workbook wb;
    wb.addSheet("S");
    Counter counter;
    Engine engine(wb);
    engine.registerFunction(counter.function());
    wb.setFormula(at(0, "A1"), "COUNTCALL(1)");
    wb.setFormula(at(0, "A2"), "RECALC()");
    bool nestedAccepted = true;
    ExternalFunction recalc;
    recalc.name = "RECALC";
    recalc.isVolatile = true;
    recalc.hook = [&](ExternalCall& call) {
        bool accepted = call.engine.calculateFull();
        if (call.caller) nestedAccepted = accepted;
        return Value::boolean(accepted);
    };
    engine.registerFunction(recalc);
    engine.calculateFull();
    EXPECT_FALSE(nestedAccepted);  // ignored inside a recalculation
    EXPECT_EQ(counter.calls, 1);
    Value r = engine.callFunction("recalc", {});
    EXPECT_TRUE(r.isBool() && r.boolValue());  // honoured when run by name
    EXPECT_EQ(counter.calls, 2);
    EXPECT_FALSE(engine.caller().has_value());
    EXPECT_EQ(engine.callFunction("NOPE", {}).err(), ErrorCode::Name);
    Value args[] = {Value::number(-2)};
    EXPECT_EQ(engine.callFunction("ABS", args).num(), 2);
}

}  // namespace
}  // namespace quorix::sheet
