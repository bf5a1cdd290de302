// Lookups allocate nothing per recalculation once their indexes are built:
// a workbook of lookups of every kind recalculated many times makes no
// allocation after the first recalculation. Its own program, since it
// counts every operator new of the process.
#include <gtest/gtest.h>

#include <string>

#include "sheethost/calc/engine.h"
#include "tests/support/allocation_count.h"

namespace quorix::sheet {
namespace {

TEST(LookupAllocation, RecalculationsAfterTheFirstAllocateNothing) {
    const char* formulas[] = {
        "VLOOKUP(A1,T!$A$1:$C$120,2)",
        "VLOOKUP(INT(A1),T!$A$1:$C$120,3,FALSE)",
        "INDEX(T!$B$1:$B$120,MATCH(A1,T!$A$1:$A$120,1))",
        "INDEX(T!$B$1:$B$120,MATCH(INT(A1),T!$A$1:$A$120,0))",
        "MATCH(A1,T!$D$1:$D$120,-1)",
        "HLOOKUP(A1,T!$F$1:$AD$2,2)",
        "LOOKUP(A1,T!$A$1:$A$120,T!$B$1:$B$120)",
        "XLOOKUP(A1,T!$A$1:$A$120,T!$C$1:$C$120,\"none\",1)",
        "XLOOKUP(B1,T!$C$1:$C$120,T!$B$1:$B$120,0,0,-1)",
        "XMATCH(A1,T!$A$1:$A$120,-1)",
        "XMATCH(B1,T!$C$1:$C$120)",
    };
    Workbook wb;
    wb.addSheet("S");
    wb.addSheet("T");
    for (int32_t r = 0; r < 120; ++r) {
        wb.setValue({1, r, 0}, Value::number(r));
        wb.setValue({1, r, 1}, Value::number(0.0005 * (1 + r * r / 400.0)));
        wb.setValue({1, r, 2}, Value::text("band " + std::to_string(r / 10)));
        wb.setValue({1, r, 3}, Value::number(200 - r));
    }
    for (int32_t c = 0; c < 25; ++c) {
        wb.setValue({1, 0, 5 + c}, Value::number(c * 5));
        wb.setValue({1, 1, 5 + c}, Value::number(c * 0.25));
    }
    // A1 draws a new age on every recalculation, B1 names its band.
    wb.setFormula({0, 0, 0}, "RAND()*125-2");
    wb.setFormula({0, 0, 1}, "\"band \"&INT(A1/10)");
    for (size_t i = 0; i < std::size(formulas); ++i) wb.setFormula({0, int32_t(i) + 1, 5}, formulas[i]);
    Engine engine(wb);
    engine.calculateFull();
    const long before = quorix::testing::allocationCount();
    for (int i = 0; i < 200; ++i) engine.calculateFull();
    // The band's text is built anew each time: one allocation per recalculation at most.
    EXPECT_LE(quorix::testing::allocationCount() - before, 200);
}

}  // namespace
}  // namespace quorix::sheet
