// Ranges spanning nearly the whole sheet: every function walks only the
// stored cells and counts the empty rest, so these answer at once and alike
// to a walk of every cell (which would take hours).
#include <gtest/gtest.h>

#include "sheethost/calc/engine.h"
#include "tests/sheethost/fixture.h"

namespace quorix::sheet {
namespace {

using testing::Expect;
using testing::matches;

// A fuzzing finding: the formula target's workbook, a range stopping one row
// short of the whole-row form that is cut to the used part.
TEST(RangeWalk, FuzzFindingAnswersAtOnce) {
    Workbook wb;
    wb.addSheet("S");
    wb.setValue({0, 0, 0}, Value::number(1));
    wb.setValue({0, 1, 0}, Value::text("x"));
    Engine engine(wb);
    EXPECT_TRUE(matches(engine.evaluate("SUMPRODUCT(1:1048538)", {0, 4, 4}), 1.0));
    EXPECT_TRUE(matches(engine.evaluate("SUMPRODUCT(A1:XFC1048000)", {0, 4, 4}), 1.0));
}

// A1 = 1, B1 = 3, A2 = "x", B2 = 2, C3 = TRUE.
Workbook sparse() {
    Workbook wb;
    wb.addSheet("S");
    wb.setValue({0, 0, 0}, Value::number(1));
    wb.setValue({0, 0, 1}, Value::number(3));
    wb.setValue({0, 1, 0}, Value::text("x"));
    wb.setValue({0, 1, 1}, Value::number(2));
    wb.setValue({0, 2, 2}, Value::boolean(true));
    return wb;
}

TEST(RangeWalk, LargeRangesGiveTheAnswersOfAFullWalk) {
    Workbook wb = sparse();
    Engine engine(wb);
    const double cells = 16383.0 * 1048000.0;  // A1:XFC1048000
    const std::pair<const char*, Expect> cases[] = {
        {"SUM(A1:XFC1048000)", 6.0},
        {"SUMPRODUCT(1:1048538)", 6.0},
        {"SUMPRODUCT(A1:XFC1048000,A1:XFC1048000)", 14.0},
        {"SUMIF(A1:XFC1048000,\">0\")", 6.0},
        {"SUMIFS(A1:A1048000,B1:B1048000,\">2\")", 1.0},
        {"COUNTIF(A1:XFC1048000,\"\")", cells - 5},
        {"COUNTIFS(A1:XFC1048000,\"\",A1:XFC1048000,\"<>1\")", cells - 5},
        {"COUNTIFS(A1:XFC1048000,\">0\")", 3.0},
        {"COUNTBLANK(A1:XFC1048000)", cells - 5},
        {"ROWS(A1:XFC1048000)*COLUMNS(A1:XFC1048000)", cells},
        {"MATCH(2,B1:B1048000,0)", 2.0},
        {"MATCH(5,A1:A1048000,0)", ErrorCode::NA},
        {"MATCH(1,A1:XFD1,0)", 1.0},
        {"VLOOKUP(\"x\",A1:B1048000,2,FALSE)", 2.0},
        {"XLOOKUP(2,B1:B1048000,A1:A1048000)", std::string("x")},
        {"XLOOKUP(9,B1:B1048000,A1:A1048000,\"none\",0,-1)", std::string("none")},
        {"XMATCH(2,B1:B1048000)", 2.0},
        {"TEXTJOIN(\",\",TRUE,A1:XFC1048000)", std::string("1,3,x,2,TRUE")},
        {"TEXTJOIN(\"\",FALSE,A1:XFC1048000)", std::string("13x2TRUE")},
        {"TEXTJOIN(\",\",FALSE,A1:XFC1048000)", ErrorCode::Value},
        {"TEXTJOIN(\",\",FALSE,A1:B3)", std::string("1,3,x,2,,")},
        {"SUMX2PY2(A1:A1048000,B1:B1048000)", 10.0},
        {"SUMX2PY2(A1:B524256,A1:XFC64)", 20.0},  // one size, read element by element
        {"MMULT(A1:XFC1048000,A1:XFC1048000)", ErrorCode::Value},
        {"INDEX(TRANSPOSE(A1:XFC1048000),1,1)", ErrorCode::Num},
        {"ARRAYTOTEXT(A1:XFC1048000)", ErrorCode::Value},
        {"DCOUNTA(A1:B1048000,,E1:E2)", 1047999.0},  // empty criteria: every record
        {"DGET(A1:B1048000,1,E1:E2)", ErrorCode::Num},
        {"LINEST(A1:A1048000)", ErrorCode::Value},
        {"REDUCE(0,A1:XFC1048000,LAMBDA(a,b,a+1))", ErrorCode::Num},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_TRUE(matches(engine.evaluate(formula, {0, 5, 5}), expected)) << "=" << formula;
}

// One stored cell at XFD1048576 makes the used rectangle the whole sheet:
// walks follow each row's stored cells, not that rectangle.
TEST(RangeWalk, AFarCellDoesNotWidenTheWalk) {
    Workbook wb = sparse();
    wb.setValue({0, kMaxRows - 1, kMaxCols - 1}, Value::number(100));
    Engine engine(wb);
    const std::pair<const char*, Expect> cases[] = {
        {"SUMPRODUCT(A1:XFC1048000,A1:XFC1048000)", 14.0},
        {"COUNTIF(A1:XFC1048000,\"\")", 16383.0 * 1048000.0 - 5},
        {"SUMX2PY2(A1:B524256,A1:XFC64)", 20.0},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_TRUE(matches(engine.evaluate(formula, {0, 5, 5}), expected)) << "=" << formula;
}

}  // namespace
}  // namespace quorix::sheet
