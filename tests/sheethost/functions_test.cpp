// The function library, family by family, with the cases where the
// spreadsheet's rules are easy to get wrong: empty and text cells inside
// ranges, booleans as direct arguments, errors inside ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sheethost/fixture.h"

namespace quorix::sheet {
namespace {

using testing::checkTable;
using E = ErrorCode;
using S = std::string;

TEST(MathFunctions, Table) {
    checkTable({
        {"SUM(A1:B4)", 10.5},            // text and booleans in ranges are skipped
        {"SUM(TRUE,\"3\",1)", 5.0}, {"SUM(B2,\"3\",1)", 4.0},  // direct booleans and numeric texts count, referenced ones not
        {"SUM(\"x\")", E::Value}, {"SUM(A1:C4)", E::Div0}, {"SUM(C1)", 0.0},
        {"PRODUCT(A1:A4)", 24.0}, {"PRODUCT(B3)", 0.0}, {"SUMSQ(A1:A3)", 14.0},
        {"SUMPRODUCT(A1:A3,A2:A4)", 20.0}, {"SUMPRODUCT((A1:A4>2)*A1:A4)", 7.0}, {"SUMPRODUCT(A1:A2,A1:A3)", E::Value},
        {"SUMIF(A1:A4,\">2\")", 7.0}, {"SUMIF(B1:B4,\"text\",A1:A4)", 1.0}, {"SUMIF(A1:A4,\"<>2\",D1:D4)", 7.5},
        {"SUMIFS(A1:A4,A1:A4,\">1\",D1:D4,\">=0\")", 6.0}, {"SUMIF(C1:C4,\"a*\",A1:A4)", 3.0},
        {"ROUND(2.5,0)", 3.0}, {"ROUND(-2.5,0)", -3.0}, {"ROUND(2.675,2)", 2.68}, {"ROUND(1234.5,-2)", 1200.0},
        {"ROUNDUP(-1.21,1)", -1.3}, {"ROUNDDOWN(1.29,1)", 1.2}, {"TRUNC(-4.7)", -4.0}, {"INT(-4.2)", -5.0},
        {"MOD(-3,2)", 1.0}, {"MOD(3,-2)", -1.0}, {"MOD(1,0)", E::Div0}, {"QUOTIENT(-7,2)", -3.0},
        {"CEILING(2.1,0.5)", 2.5}, {"CEILING(-2.5,2)", -2.0}, {"CEILING(2.5,-1)", E::Num}, {"FLOOR(-2.5,2)", -4.0},
        {"FLOOR(2.5,0)", E::Div0}, {"EVEN(1.5)", 2.0}, {"EVEN(-1)", -2.0}, {"ODD(2)", 3.0}, {"ODD(0)", 1.0},
        {"FACT(5)", 120.0}, {"FACT(-1)", E::Num}, {"COMBIN(5,2)", 10.0}, {"COMBIN(2,5)", E::Num},
        {"POWER(2,10)", 1024.0}, {"SQRT(16)", 4.0}, {"SQRT(-4)", E::Num}, {"LN(0)", E::Num}, {"LOG(8,2)", 3.0},
        {"LOG10(1000)", 3.0}, {"LOG(10,1)", E::Div0}, {"EXP(0)", 1.0}, {"SIGN(-3)", -1.0}, {"ABS(\"-2\")", 2.0},
        {"ATAN2(1,1)", 0.7853981633974483}, {"ATAN2(0,0)", E::Div0}, {"ACOS(2)", E::Num}, {"PI()", 3.141592653589793},
        {"SIN(PI()/2)", 1.0}, {"COS(0)", 1.0}, {"TAN(0)", 0.0}, {"ASIN(1)", 1.5707963267948966}, {"ATAN(1)", 0.7853981633974483},
        {"RANDBETWEEN(3,3)", 3.0}, {"RANDBETWEEN(4,3)", E::Num},
    });
}

TEST(MatrixFunctions, Table) {
    checkTable({
        {"INDEX(MMULT({1,2;3,4},{5;6}),2,1)", 39.0}, {"MDETERM({1,2;3,4})", -2.0},
        {"INDEX(MINVERSE({4,7;2,6}),1,1)", 0.6}, {"MINVERSE({1,2;2,4})", E::Num},
        {"INDEX(TRANSPOSE(A1:D1),4,1)", -2.5}, {"MMULT({1,2},{1,2})", E::Value}, {"MMULT(A1:B1,A1:A2)", E::Value},
    });
}

TEST(StatisticsFunctions, Table) {
    checkTable({
        {"AVERAGE(A1:B4)", 2.1}, {"AVERAGE(B3)", E::Div0}, {"AVERAGE(A1,TRUE)", 1.0}, {"AVERAGEA(B1:B4)", 0.5},
        {"COUNT(A1:D4)", 8.0}, {"COUNT(1,\"2\",\"x\",TRUE)", 3.0}, {"COUNTA(A1:D4)", 15.0}, {"COUNTBLANK(A1:D4)", 2.0}, {"COUNTBLANK(B:B)", 1048573.0},
        {"COUNTIF(A1:D4,\">=2\")", 4.0}, {"COUNTIF(B1:B4,TRUE)", 1.0}, {"COUNTIF(C1:C4,\"5\")", 1.0},
        {"COUNTIF(A1:D4,\"\")", 2.0}, {"COUNTIFS(A1:A4,\">1\",D1:D4,\"<5\")", 1.0},
        {"AVERAGEIF(A1:A4,\">1\")", 3.0}, {"AVERAGEIFS(A1:A4,A1:A4,\">9\")", E::Div0},
        {"MAX(A1:D4)", E::Div0}, {"MAX(A1:B4,D1:D4)", 10.0}, {"MIN(A1:B4,D1:D4)", -2.5}, {"MAX(B3)", 0.0}, {"MAX(A1:A4,\"x\")", E::Value}, {"MIN(TRUE,5)", 1.0},
        {"MEDIAN(A1:A4)", 2.5}, {"MEDIAN(A1:A3,10)", 2.5}, {"LARGE(D1:D4,2)", 0.0}, {"SMALL(D1:D4,1)", -2.5}, {"SMALL(A1:D4,1)", E::Div0},
        {"LARGE(A1:A4,5)", E::Num}, {"RANK(3,A1:A4)", 2.0}, {"RANK(3,A1:A4,1)", 3.0}, {"RANK(9,A1:A4)", E::NA},
        {"PERCENTILE(A1:A4,0.25)", 1.75}, {"PERCENTILE.EXC(A1:A4,0.25)", 1.25}, {"PERCENTILE.EXC(A1:A4,0.1)", E::Num},
        {"QUARTILE(A1:A4,3)", 3.25}, {"QUARTILE.EXC(A1:A4,1)", 1.25}, {"QUARTILE(A1:A4,5)", E::Num},
        {"STDEV(A1:A4)", 1.2909944487358056}, {"STDEV.P(A1:A4)", 1.118033988749895}, {"STDEVP(A1:A4)", 1.118033988749895},
        {"VAR(A1:A4)", 1.6666666666666667}, {"VAR.P(A1:A4)", 1.25}, {"VARP(A1:A4)", 1.25}, {"VAR.S(A1)", E::Div0},
        // D3 holds FALSE: that pair is left out.
        {"CORREL(A1:A4,D1:D4)", 0.98974331861078702}, {"COVAR(A1:A4,D1:D4)", 20.0 / 3},
        {"SLOPE(D1:D4,A1:A4)", 30.0 / 7}, {"INTERCEPT(D1:D4,A1:A4)", -7.5}, {"FORECAST(5,D1:D4,A1:A4)", 97.5 / 7},
        {"SLOPE(A1:A2,A1:A3)", E::NA}, {"SLOPE({1,1},{2,2})", E::Div0},
        {"INDEX(LINEST({1,3,5},{1,2,3}),1,1)", 2.0}, {"INDEX(LINEST({1,3,5},{1,2,3}),1,2)", -1.0},
        {"INDEX(TREND({1,3,5},{1,2,3},{4}),1,1)", 7.0}, {"LINEST(D1:D4,A1:A4)", E::Value},
        {"GEOMEAN(1,2,4)", 2.0}, {"HARMEAN(1,2,4)", 12.0 / 7}, {"GEOMEAN(0,1)", E::Num},
        {"SKEW(1,2,3,10)", 1.7636326148038877}, {"KURT(1,2,3,10)", 3.2279999999999944}, {"SKEW(1,2)", E::Div0},
        {"SUBTOTAL(9,A1:A4)", 10.0}, {"SUBTOTAL(101,A1:A4)", 2.5},
    });
}

// A redundant regressor is removed: coefficient 0, standard error 0, one
// degree of freedom more, the rest as the regression without it. Expected
// values: normal equations on the reduced design, in exact fractions.
// y = {1,3,2,5,4}, x1 = 1..5, x3 = {2,1,4,3,6}.
TEST(RegressionFunctions, RedundantRegressorsAreRemoved) {
    const double nan = std::nan("");
    struct Case {
        const char* linest;  // a LINEST(..., TRUE) call
        int32_t cols;
        double cells[5][4];  // expected; NaN: #NUM! for the F statistic, #N/A elsewhere
    };
    const Case cases[] = {
        // x2 = 2 x1 + 1 in the middle: the regression on x1 and x3.
        {"LINEST({1;3;2;5;4},{1,3,2;2,5,1;3,7,4;4,9,3;5,11,6},TRUE,TRUE)", 4,
         {{-5.0 / 6, 0, 49.0 / 30, 23.0 / 30},
          {1.0 / 6, 0, std::sqrt(37.0) / 30, std::sqrt(133.0) / 30},
          {73.0 / 75, std::sqrt(2.0 / 15), nan, nan},
          {73.0 / 2, 2, nan, nan},
          {146.0 / 15, 4.0 / 15, nan, nan}}},
        // A constant column first, with an intercept: the regression on x1 alone.
        {"LINEST({1;3;2;5;4},{7,1;7,2;7,3;7,4;7,5},TRUE,TRUE)", 3,
         {{0.8, 0, 0.6, nan},
          {std::sqrt(3.0) / 5, 0, std::sqrt(33.0) / 5, nan},
          {16.0 / 25, std::sqrt(1.2), nan, nan},
          {16.0 / 3, 3, nan, nan},
          {6.4, 3.6, nan, nan}}},
        // Through the origin, x2 = 2 x1: the regression on x1 without intercept.
        {"LINEST({1;3;2;5;4},{1,2;2,4;3,6;4,8;5,10},FALSE,TRUE)", 3,
         {{0, 53.0 / 55, 0, nan},
          {0, std::sqrt(54.0) / 55, nan, nan},
          {2809.0 / 3025, std::sqrt(54.0 / 55), nan, nan},
          {2809.0 / 54, 4, nan, nan},
          {2809.0 / 55, 216.0 / 55, nan, nan}}},
        // df = 0: as many observations as coefficients, y = 1 - x/2 + x^2/2 exactly.
        {"LINEST({1;2;4},{1,1;2,4;3,9},TRUE,TRUE)", 3,
         {{0.5, -0.5, 1, nan}, {0, 0, 0, nan}, {1, 0, nan, nan}, {nan, 0, nan, nan}, {14.0 / 3, 0, nan, nan}}},
        // Years: far from the origin, the curvature is still resolved.
        {"LINEST({1;5;9;15;25},{2001;2002;2003;2004;2005}^{1,2},TRUE,TRUE)", 3,
         {{1, -20001.0 / 5, 20002003.0 / 5, nan},
          {std::sqrt(2.0 / 35), std::sqrt(160480374.0 / 175), std::sqrt(160962057848644.0 / 175), nan},
          {219.0 / 220, std::sqrt(0.8), nan, nan},
          {219, 2, nan, nan},
          {1752.0 / 5, 8.0 / 5, nan, nan}}},
        // df = 0 with every regressor constant: reported as an exact fit too.
        {"LINEST({1;2;3},{2,3;2,3;2,3},TRUE,TRUE)", 3,
         {{0, 0, 2, nan}, {0, 0, 0, nan}, {1, 0, nan, nan}, {nan, 0, nan, nan}, {2, 0, nan, nan}}},
    };
    Workbook wb = testing::makeFixture();
    Engine engine(wb);
    for (const auto& c : cases) {
        std::string call = c.linest;
        EXPECT_TRUE(testing::matches(engine.evaluate("ROWS(" + call + ")*10+COLUMNS(" + call + ")", {0, 9, 5}), 50.0 + c.cols))
            << call;
        for (int32_t r = 0; r < 5; ++r)
            for (int32_t col = 0; col < c.cols; ++col) {
                double want = c.cells[r][col];
                Value got = engine.evaluate("INDEX(" + call + "," + std::to_string(r + 1) + "," + std::to_string(col + 1) + ")", {0, 9, 5});
                testing::Expect e = !std::isnan(want) ? testing::Expect(want)
                                    : r == 3 && col == 0 ? testing::Expect(ErrorCode::Num)
                                                         : testing::Expect(ErrorCode::NA);
                EXPECT_TRUE(testing::matches(got, e)) << call << " row " << r + 1 << " column " << col + 1;
            }
    }
    // TREND predicts with the same coefficients.
    checkTable({
        {"TREND({1;3;2;5;4},{1,3,2;2,5,1;3,7,4;4,9,3;5,11,6},{6,13,5})", 6.4},
        {"TREND({1;3;2;5;4},{7,1;7,2;7,3;7,4;7,5},{7,6})", 5.4},
        {"INDEX(TREND({1;2;3},{2,3;2,3;2,3}),3,1)", 2.0},
    });
}

TEST(DistributionFunctions, AgreeWithPublishedValues) {
    checkTable({
        {"NORMSDIST(1.96)", 0.9750021048517795}, {"NORM.S.DIST(0,FALSE)", 0.3989422804014327},
        {"NORMSINV(0.975)", 1.959963984540054}, {"NORM.INV(0.5,10,2)", 10.0}, {"NORMDIST(12,10,2,TRUE)", 0.8413447460685429},
        {"NORM.DIST(1,0,0,TRUE)", E::Num}, {"NORMINV(1,0,1)", E::Num},
        {"LOGNORM.DIST(1,0,1,TRUE)", 0.5}, {"LOGNORMDIST(2,0,1)", 0.7558914042144173}, {"LOGINV(0.5,0,1)", 1.0},
        {"GAMMA.DIST(2,2,1,TRUE)", 0.5939941502901619}, {"GAMMAINV(0.5939941502901619,2,1)", 2.0},
        {"BETA.DIST(0.5,2,2,TRUE)", 0.5}, {"BETADIST(3,2,2,2,4)", 0.5}, {"BETAINV(0.5,2,2)", 0.5},
        {"BINOMDIST(2,4,0.5,FALSE)", 0.375}, {"BINOM.DIST(2,4,0.5,TRUE)", 0.6875}, {"CRITBINOM(4,0.5,0.6)", 2.0},
        {"POISSON(2,1,FALSE)", 0.18393972058572117}, {"POISSON.DIST(2,1,TRUE)", 0.9196986029286058},
        {"EXPONDIST(1,2,TRUE)", 0.8646647167633873}, {"EXPON.DIST(1,2,FALSE)", 0.2706705664732254},
        {"WEIBULL(1,2,1,TRUE)", 0.6321205588285577},
        {"TDIST(2,10,2)", 0.07338803477074464}, {"T.DIST(2,10,TRUE)", 0.9633059826146277}, {"T.DIST.RT(2,10)", 0.03669401738537232},
        {"TINV(0.05,10)", 2.2281388519862744}, {"T.INV(0.975,10)", 2.2281388519862744}, {"T.INV.2T(0.05,10)", 2.2281388519862744},
        {"CHIDIST(3.84,1)", 0.05004352124870519}, {"CHISQ.DIST(3.84,1,TRUE)", 0.9499564787512948},
        {"CHIINV(0.05,1)", 3.841458820694124}, {"CHISQ.INV(0.95,1)", 3.841458820694124}, {"CHISQ.INV.RT(0.05,1)", 3.841458820694124},
        {"GAMMALN(5)", 3.1780538303479458}, {"GAMMALN(0)", E::Num},
    });
}

TEST(LogicalFunctions, Table) {
    checkTable({
        {"IF(A1,\"y\",\"n\")", S("y")}, {"IF(\"x\",1,2)", E::Value}, {"IF(C2,1,2)", E::Div0}, {"IF(B3,1,2)", 2.0},
        {"IF(TRUE,1,1/0)", 1.0}, {"IFERROR(1/0,\"e\")", S("e")}, {"IFERROR(A1,\"e\")", 1.0}, {"IFERROR(B3,1)", 0.0},
        {"IFNA(NA(),2)", 2.0}, {"IFNA(1/0,2)", E::Div0},
        {"IFS(A1>5,1,A1>0,2)", 2.0}, {"IFS(FALSE,1)", E::NA}, {"IFS(\"x\",1)", E::Value},
        {"SWITCH(2,1,\"a\",2,\"b\")", S("b")}, {"SWITCH(3,1,\"a\",\"z\")", S("z")}, {"SWITCH(3,1,\"a\")", E::NA},
        {"SWITCH(\"1\",1,\"num\",\"1\",\"text\")", S("text")},
        {"CHOOSE(2,\"a\",\"b\")", S("b")}, {"CHOOSE(3,1,2)", E::Value}, {"CHOOSE(1.9,1,2)", 1.0}, {"SUM(CHOOSE(2,A1:A2,A3:A4))", 7.0},
        {"AND(TRUE,1)", true}, {"AND(A1:B4)", true}, {"AND(B1)", E::Value}, {"AND(\"true\",1)", true}, {"AND(\"x\")", E::Value},
        {"OR(D2:D3)", false}, {"OR(C2,TRUE)", E::Div0}, {"XOR(TRUE,TRUE,TRUE)", true}, {"NOT(0)", true}, {"NOT(\"a\")", E::Value},
        {"TRUE()", true}, {"FALSE()", false},
    });
}

TEST(LookupFunctions, Table) {
    checkTable({
        {"VLOOKUP(2,A1:D4,4)", 0.0}, {"VLOOKUP(2.5,A1:D4,4,TRUE)", 0.0}, {"VLOOKUP(3,A1:D4,3,FALSE)", S("abc")},
        {"VLOOKUP(0,A1:D4,2)", E::NA}, {"VLOOKUP(1,A1:D4,5)", E::Ref}, {"VLOOKUP(1,A1:D4,0)", E::Value},
        {"VLOOKUP(\"a*\",C1:D4,2,FALSE)", false}, {"HLOOKUP(\"text\",B1:D4,2,FALSE)", true},
        {"MATCH(3,A1:A4,0)", 3.0}, {"MATCH(3.5,A1:A4)", 3.0}, {"MATCH(\"ABC\",C1:C4,0)", 3.0}, {"MATCH(9,A1:A4,0)", E::NA},
        {"MATCH(2,{4,3,2,1},-1)", 3.0},
        {"INDEX(A1:D4,2,4)", 0.0}, {"INDEX(A1:D4,3,2)", 0.0}, {"INDEX(A1:A4,5)", E::Ref}, {"SUM(INDEX(A1:D4,0,1))", 10.0},
        {"INDEX(A:A,10)", 0.0}, {"INDEX(1:1,1,20)", 0.0}, {"ROWS(INDEX(A:B,0,1))", 1048576.0}, {"INDEX(A:D,3,5)", E::Ref},
        {"INDEX(A1:D1,3)", S("5")}, {"LOOKUP(2.5,A1:A4,D1:D4)", 0.0}, {"LOOKUP(3,A1:D4)", false},
        {"SUM(OFFSET(A1,1,0,2,1))", 5.0}, {"OFFSET(A1,-1,0)", E::Ref}, {"ROWS(OFFSET(A1,0,0,3,2))", 3.0},
        {"INDIRECT(\"A\"&3)", 3.0}, {"INDIRECT(\"'My Sheet'!A2\")", 20.0}, {"INDIRECT(\"bad ref\")", E::Ref},
        {"ROW()", 10.0}, {"COLUMN()", 6.0}, {"ROW(C7:D9)", 7.0}, {"COLUMN(D1)", 4.0}, {"ROWS(A1:D4)", 4.0},
        {"COLUMNS({1,2,3})", 3.0}, {"ADDRESS(2,3)", S("$C$2")}, {"ADDRESS(2,3,4)", S("C2")},
        {"ADDRESS(2,3,1,FALSE)", S("R2C3")}, {"INDIRECT(ADDRESS(2,3,1,FALSE),FALSE)", E::Div0},
        {"AREAS((A1:B2,C3))", 2.0}, {"INDEX((A1:B2,C3:D4),2,2,2)", 10.0}, {"INDEX(A1:B2,1,1,0)", E::Value},
        {"XLOOKUP(3,A1:A4,D1:D4)", false}, {"XLOOKUP(9,A1:A4,D1:D4,\"none\")", S("none")}, {"XLOOKUP(9,A1:A4,D1:D4)", E::NA},
        {"XLOOKUP(2.5,A1:A4,D1:D4,,-1)", 0.0}, {"XLOOKUP(2.5,A1:A4,D1:D4,,1)", false}, {"XLOOKUP(\"t*\",B1:B4,A1:A4,,2)", 1.0}, {"ADDRESS(1,1,1,TRUE,\"My Sheet\")", S("'My Sheet'!$A$1")},
    });
}

TEST(InformationFunctions, Table) {
    checkTable({
        {"ISBLANK(B3)", true}, {"ISBLANK(C4)", false}, {"ISERR(C2)", true}, {"ISERR(NA())", false}, {"ISERROR(NA())", true},
        {"ISNA(NA())", true}, {"ISLOGICAL(B2)", true}, {"ISNONTEXT(B3)", true}, {"ISNUMBER(C1)", false},
        {"ISTEXT(C4)", true}, {"ISEVEN(-2.5)", true}, {"ISODD(3)", true}, {"ISEVEN(\"x\")", E::Value}, {"ISREF(A1)", true},
        {"N(B2)", 1.0}, {"N(\"7\")", 0.0}, {"N(C2)", E::Div0}, {"TYPE(B1)", 2.0}, {"TYPE(B2)", 4.0}, {"TYPE(C2)", 16.0},
        {"TYPE({1,2})", 64.0}, {"TYPE(B3)", 1.0}, {"ERROR.TYPE(C2)", 2.0}, {"CELL(\"address\",B2)", S("$B$2")},
    });
}

TEST(TextFunctions, Table) {
    checkTable({
        {"CONCATENATE(\"a\",1,TRUE)", S("a1TRUE")}, {"CONCAT(A1:B2)", S("1text2TRUE")}, {"TEXTJOIN(\"-\",TRUE,A1:A3,B3)", S("1-2-3")},
        {"TEXTJOIN(\",\",FALSE,B2:B3)", S("TRUE,")}, {"TEXTJOIN(\",\",FALSE,B:B)", S("text,TRUE,,0.5")}, {"CONCATENATE(C2)", E::Div0},
        {"LEFT(\"hello\",2)", S("he")}, {"LEFT(\"hello\")", S("h")}, {"RIGHT(\"hello\",9)", S("hello")}, {"LEFT(\"x\",-1)", E::Value},
        {"MID(\"hello\",2,3)", S("ell")}, {"MID(\"hello\",9,1)", S("")}, {"MID(\"hello\",0,1)", E::Value},
        {"LEN(\"h\xC3\xA9llo\")", 5.0}, {"LEN(123)", 3.0}, {"LOWER(\"ABC\")", S("abc")}, {"UPPER(\"abc\")", S("ABC")},
        {"TRIM(\"  a   b  \")", S("a b")}, {"SUBSTITUTE(\"aaa\",\"a\",\"b\")", S("bbb")}, {"SUBSTITUTE(\"aaa\",\"a\",\"b\",2)", S("aba")},
        {"REPLACE(\"abcdef\",2,3,\"X\")", S("aXef")}, {"FIND(\"b\",\"abcb\",3)", 4.0}, {"FIND(\"B\",\"abc\")", E::Value},
        {"SEARCH(\"B\",\"abc\")", 2.0}, {"SEARCH(\"c?e\",\"abcdef\")", 3.0}, {"VALUE(\"1,234.5\")", 1234.5},
        {"VALUE(\"12:00\")", 0.5}, {"VALUE(\"x\")", E::Value}, {"REPT(\"ab\",3)", S("ababab")}, {"EXACT(\"a\",\"A\")", false},
        {"TEXT(1234.567,\"#,##0.00\")", S("1,234.57")}, {"TEXT(0.256,\"0.0%\")", S("25.6%")}, {"TEXT(-5,\"0;(0)\")", S("(5)")},
        {"TEXT(12345.6789,\"0.00E+00\")", S("1.23E+04")}, {"TEXT(45000,\"yyyy-mm-dd\")", S("2023-03-15")},
        {"TEXT(0.75,\"h:mm AM/PM\")", S("6:00 PM")}, {"TEXT(3,\"000\")", S("003")}, {"TEXT(\"abc\",\"0\")", S("abc")},
        {"TEXT(1.5,\"General\")", S("1.5")},
    });
}

TEST(DateTimeFunctions, Table) {
    checkTable({
        {"DATE(2024,2,29)", 45351.0}, {"DATE(1900,2,29)", 60.0}, {"DATE(1900,3,1)", 61.0}, {"DATE(2024,13,1)", 45658.0},
        {"DATE(2024,1,0)", 45291.0}, {"DATE(99,1,1)", 36161.0}, {"DATE(-1,1,1)", E::Num},
        {"YEAR(45351)", 2024.0}, {"MONTH(45351)", 2.0}, {"DAY(60)", 29.0}, {"DAY(61)", 1.0}, {"YEAR(-1)", E::Num},
        {"HOUR(0.75)", 18.0}, {"MINUTE(0.7513)", 1.0}, {"SECOND(TIME(1,2,3))", 3.0}, {"TIME(25,0,0)", 1.0 / 24},
        {"DATEVALUE(\"2024-02-29\")", 45351.0}, {"TIMEVALUE(\"6:00 PM\")", 0.75}, {"DATEVALUE(\"nope\")", E::Value},
        {"WEEKDAY(45351)", 5.0}, {"WEEKDAY(45351,2)", 4.0}, {"WEEKDAY(45351,3)", 3.0}, {"WEEKDAY(1,4)", E::Num},
        {"EDATE(45351,12)", 45716.0}, {"EOMONTH(45351,1)", 45382.0}, {"EDATE(TRUE,1)", E::Value},
        {"YEARFRAC(DATE(2024,1,1),DATE(2024,7,1))", 0.5}, {"YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),1)", 182.0 / 366},
        {"YEARFRAC(DATE(2023,1,1),DATE(2024,1,1),3)", 1.0}, {"YEARFRAC(1,2,5)", E::Num},
        {"TODAY()<=NOW()", true},
        {"DATEDIF(DATE(2020,1,31),DATE(2021,3,1),\"M\")", 13.0}, {"DATEDIF(DATE(2020,1,15),DATE(2021,3,10),\"MD\")", 23.0},
        {"DATEDIF(DATE(2020,5,1),DATE(2021,3,1),\"YD\")", 304.0}, {"DATEDIF(2,1,\"D\")", E::Num},
        {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31))", 23.0}, {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31),DATE(2024,1,1))", 22.0},
        {"WORKDAY(DATE(2024,1,5),1)", 45299.0}, {"WORKDAY(DATE(2024,1,8),-1)", 45296.0},
    });
}

TEST(FinancialFunctions, Table) {
    checkTable({
        {"NPV(0.1,100,100)", 173.55371900826447}, {"NPV(0.1,A1:B4)", 1 / 1.1 + 2 / 1.21 + 3 / 1.331 + 4 / 1.4641 + 0.5 / 1.61051}, {"NPV(-1,1)", E::Div0},
        {"PV(0.05,10,-100)", 772.1734929184818}, {"PV(0,10,-100)", 1000.0}, {"PV(0.05,10,-100,0,1)", 810.7821675644059},
        {"FV(0.05,10,-100)", 1257.7892535548839}, {"PMT(0.05,10,1000)", -129.50457496545667}, {"PMT(0,4,100)", -25.0},
        {"IRR({-100,60,60})", 0.13066238629180742}, {"IRR({1,2})", E::Num}, {"NPER(0.05,-129.50457496545667,1000)", 10.0},
        {"RATE(10,-129.50457496545667,1000)", 0.05},
        {"IPMT(0.1,1,3,1000)", -100.0}, {"PPMT(0.1,1,3,1000)", -302.11480362537765}, {"IPMT(0.1,3,3,1000)", -36.55589123867067},
        {"XNPV(0.1,{-100,110},{45000,45365})", 0.0}, {"XIRR({-100,110},{45000,45365})", 0.1},
        {"MIRR({-100,60,60},0.1,0.1)", 0.1224972160321824}, {"EFFECT(0.12,12)", 0.12682503013196977},
        {"NOMINAL(0.12682503013196977,12)", 0.12}, {"SLN(1000,100,9)", 100.0},
    });
}

}  // namespace
}  // namespace quorix::sheet
