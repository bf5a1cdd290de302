// Add-in functions inside the engine: the test add-in's functions called
// from cells with every argument and result kind, the calling cell, runs by
// name and recalculation from inside a run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/xlabi.h"
#include "sheethost/addins/enginehost.h"
#include "sheethost/calc/engine.h"
#include "sheethost/xll/hostvalue.h"
#include "tests/support/temp_dirs.h"

namespace {

using quorix::sheet::CellAddress;
using quorix::sheet::ErrorCode;
using quorix::sheet::Value;
namespace xl = quorix::platform::xl;

std::string testAddinPath() { return quorix::testing::binaryDir() + "/quorix-testaddin.so"; }

class AddinFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        wb.displayName = "/models/Book1.xlsx";
        wb.addSheet("Sheet1");
        set("A1", Value::number(1));
        set("A2", Value::number(2));
        set("A3", Value::number(3));
        set("A4", Value::text("x"));
        set("A5", Value::error(ErrorCode::NA));
        // A6 stays empty.
        set("A7", Value::text("3"));
        set("A8", Value::boolean(true));
        engine = std::make_unique<quorix::sheet::Engine>(wb);
        host = std::make_unique<quorix::sheethost::addins::EngineHost>(*engine);
        host->setLogSink([this](std::string_view line) { log += std::string(line) + "\n"; });
        host->loadAddin(testAddinPath());
    }

    static CellAddress at(const char* cell) {
        const auto rc = quorix::sheet::parseCellName(cell);
        return CellAddress {0, rc->first, rc->second};
    }
    void set(const char* cell, Value v) { wb.setValue(at(cell), std::move(v)); }
    void formula(const char* cell, const std::string& text) { wb.setFormula(at(cell), text); }
    const Value& value(const char* cell) { return wb.value(at(cell)); }

    quorix::sheet::Workbook wb;
    std::unique_ptr<quorix::sheet::Engine> engine;
    std::unique_ptr<quorix::sheethost::addins::EngineHost> host;
    std::string log;
};

struct CallCase {
    const char* formula;
    Value expected;
};

TEST_F(AddinFunctions, EveryArgumentAndResultKindFromCells) {
    const CallCase cases[] = {
        // B: errors and non-numeric texts arrive as NaN, and a NaN result shows #NUM!.
        {"TaAdd(A1,A2)", Value::number(3)},
        {"TaAdd(A1,A4)", Value::error(ErrorCode::Num)},
        {"TaAdd(A5,A1)", Value::error(ErrorCode::Num)},
        {"TaAdd(A6,A2)", Value::number(2)},
        {"TaAdd(A7,A1)", Value::number(4)},
        {"TaAdd(A8,A1)", Value::number(2)},
        {"TaAdd(5)", Value::number(5)},
        {"TaAdd(\"2.5\",A1)", Value::number(3.5)},
        // J: truncated; errors and texts arrive as 0.
        {"TaIdentity(7.9)", Value::number(7)},
        {"TaIdentity(-7.9)", Value::number(-7)},
        {"TaIdentity(A4)", Value::number(0)},
        {"TaIdentity(A5)", Value::number(0)},
        // A: errors and texts arrive as false.
        {"TaNot(A8)", Value::boolean(false)},
        {"TaNot(A4)", Value::boolean(true)},
        {"TaNot(A5)", Value::boolean(true)},
        {"TaNot(2)", Value::boolean(false)},
        {"TaNot(\"TRUE\")", Value::boolean(false)},
        {"TaIdentity(\"-7.9\")", Value::number(-7)},
        // D: counted byte text.
        {"TaLength(\"hello\")", Value::number(5)},
        {"TaLength(12.5)", Value::number(4)},
        {"TaLength(A6)", Value::number(0)},
        // Q: values as they are, an empty cell as nothing, ranges as arrays.
        {"TaEcho(\"abc\")", Value::text("abc")},
        {"TaEcho(A5)", Value::error(ErrorCode::NA)},
        {"TaEcho(2.5)", Value::number(2.5)},
        {"TaEcho(A8)", Value::boolean(true)},
        {"TaEcho(A6)", Value::number(0)},
        {"TaSumQ(A1:A5)", Value::number(6)},
        {"TaSumQ(A2)", Value::number(2)},
        {"TaNamed(\"Total cost\",A2)", Value::number(2)},
        {"TaWeigh(A3,2.5,A1,A2)", Value::number(3000 + 250 + 10 + 2)},
        {"TaWeigh(-1.5,A2,\"x\",4)", Value::number(-1000 + 200 - 10 + 4)},
        // K% and O: counted doubles, row by row.
        {"TaKSum(A1:A3)", Value::number(6)},
        {"TaKSum({1,2;3,4})", Value::number(10)},
        {"TaKSum(A1:A6)", Value::error(ErrorCode::Num)},
        {"TaOSum(A1:A3)", Value::number(14)},
        {"TaOSum({1,2;3,4})", Value::number(1 + 4 + 9 + 16)},
        {"TaHostVersion()", Value::number(16)},
        // Hidden functions are not callable from cells; unknown names neither.
        {"TaSetOk(\"\")", Value::error(ErrorCode::Name)},
        {"TaNoSuchFunction(1)", Value::error(ErrorCode::Name)},
    };
    int row = 10;
    for (const auto& c : cases) wb.setFormula({0, row++, 1}, c.formula);
    engine->calculateFull();
    row = 10;
    for (const auto& c : cases) {
        const Value& got = wb.value({0, row++, 1});
        EXPECT_TRUE(got == c.expected) << c.formula << " gave type " << int(got.type()) << " num " << got.num();
    }
    // The text TaEcho returned went back to the add-in through xlAutoFree12.
    void* handle = dlopen(testAddinPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto freeCount = reinterpret_cast<int (*)()>(dlsym(handle, "TaFreeCount"));
    ASSERT_NE(freeCount, nullptr);
    EXPECT_GE(freeCount(), 1);
    dlclose(handle);
}

// TaScribble overwrites the value and the text it is given, as an add-in may:
// every call is given its arguments afresh, constants of the formula and
// cell values alike.
TEST_F(AddinFunctions, EveryCallIsGivenItsArgumentsAfresh) {
    formula("B1", "TaScribble(\"abcd\",\"xy\")");
    formula("B2", "TaScribble(\"abcd\",\"xy\")+TaScribble(\"abcd\",\"xy\")");
    formula("B3", "TaScribble(A4,A4)");
    for (int pass = 0; pass < 3; ++pass) {
        engine->calculateFull();
        EXPECT_EQ(value("B1").num(), 2004) << "pass " << pass;
        EXPECT_EQ(value("B2").num(), 2 * 2004) << "pass " << pass;
        EXPECT_EQ(value("B3").num(), 1001) << "pass " << pass;
    }
    // A cell's new text reaches the next call, also when its length is the same.
    formula("B4", "TaEcho(A4)");
    set("A4", Value::text("wxyz"));
    engine->calculateFull();
    EXPECT_EQ(value("B3").num(), 4004);
    EXPECT_TRUE(value("B4") == Value::text("wxyz"));
    set("A4", Value::text("abcd"));
    engine->calculateFull();
    EXPECT_TRUE(value("B4") == Value::text("abcd"));
}

TEST_F(AddinFunctions, ArrayResultsFillTheArrayFormulasRange) {
    wb.setArrayFormula(at("C1"), 3, 1, "TaKScale(A1:A3,2)");
    wb.setArrayFormula(at("D1"), 3, 1, "TaEcho(A1:A2)");
    engine->calculateFull();
    EXPECT_TRUE(value("C1") == Value::number(2));
    EXPECT_TRUE(value("C2") == Value::number(4));
    EXPECT_TRUE(value("C3") == Value::number(6));
    EXPECT_TRUE(value("D1") == Value::number(1));
    EXPECT_TRUE(value("D2") == Value::number(2));
    EXPECT_TRUE(value("D3") == Value::error(ErrorCode::NA));  // outside the result
}

TEST_F(AddinFunctions, CallerAddressFromACellAndNoCallerByName) {
    formula("B7", "TaAddress()");
    engine->calculateFull();
    EXPECT_TRUE(value("B7") == Value::text("[Book1.xlsx]Sheet1:B7"));
    formula("B7", "TaShowAddress()");
    engine->calculateFull();
    EXPECT_TRUE(value("B7") == Value::text("B7"));
    EXPECT_TRUE(host->run("TaAddress", {}) == Value::text("No Caller ID"));
    EXPECT_TRUE(host->run("TaShowAddress", {}) == Value::text("No Caller ID"));
}

TEST_F(AddinFunctions, RunByNameRecalculatesTheWorkbookFromInside) {
    formula("B1", "TaVolatile()");
    engine->calculateFull();
    const double before = value("B1").num();
    EXPECT_TRUE(host->run("TaRecalc", {}) == Value::boolean(true));
    EXPECT_EQ(value("B1").num(), before + 1);
    // A hidden function runs by name with its arguments.
    const Value text[] = {Value::text("")};
    EXPECT_TRUE(host->run("TaSetOk", text) == Value::boolean(true));
    const Value numbers[] = {Value::number(2), Value::number(3)};
    EXPECT_TRUE(host->run("TaAdd", numbers) == Value::number(5));
    EXPECT_THROW(host->run("TaNoSuchFunction", {}), std::invalid_argument);
}

TEST_F(AddinFunctions, MacrosCalculationModeAndUnloading) {
    formula("B1", "TaVolatile()");
    formula("F1", "TaAdd(A2,A2)");
    wb.defineName("Twice", "Sheet1!$F$1:$F$1");
    engine->calculateFull();
    const double first = value("B1").num();

    // A workbook macro (a defined name) and a hidden function, run as macros.
    xl::Txloper result {};
    EXPECT_EQ(host->runMacro("Twice", result), xl::xlretSuccess);
    EXPECT_EQ(xl::kindOf(result), xl::xltypeNum);
    EXPECT_EQ(result.val.num, 4);
    quorix::sheethost::xll::freeHostValue(result);
    EXPECT_EQ(host->runMacro("TaRecalc", result), xl::xlretSuccess);
    quorix::sheethost::xll::freeHostValue(result);
    EXPECT_EQ(value("B1").num(), first + 1);
    EXPECT_NE(host->runMacro("NoSuchMacro", result), xl::xlretSuccess);
    quorix::sheethost::xll::freeHostValue(result);

    // Manual mode: the host leaves recalculation to whoever asks for it.
    host->setCalculationMode(false);
    host->recalculateIfAutomatic();
    EXPECT_EQ(value("B1").num(), first + 1);
    host->setCalculationMode(true);
    host->recalculateIfAutomatic();
    EXPECT_EQ(value("B1").num(), first + 2);

    // Closing the add-in unregisters its functions.
    host->closeAddins();
    engine->calculateFull();
    EXPECT_TRUE(value("B1") == Value::error(ErrorCode::Name));
}

}  // namespace
