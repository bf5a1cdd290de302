// Week numbers, working-day calendars, XMATCH, reshaping and HYPERLINK,
// with the answers of Excel's function reference.
#include <gtest/gtest.h>

#include "tests/sheethost/fixture.h"

namespace quorix::sheet {
namespace {

using testing::checkTable;
constexpr ErrorCode kValue = ErrorCode::Value;
constexpr ErrorCode kNA = ErrorCode::NA;
constexpr ErrorCode kNum = ErrorCode::Num;
constexpr ErrorCode kRef = ErrorCode::Ref;
using S = std::string;

TEST(Calendar, WeeksAndWorkdays) {
    checkTable({
        {"WEEKNUM(DATE(2012,3,9))", 10.0},
        {"WEEKNUM(DATE(2012,3,9),2)", 11.0},
        {"WEEKNUM(DATE(2012,1,1),1)", 1.0},
        {"WEEKNUM(DATE(2012,12,31),21)", 1.0},
        {"WEEKNUM(DATE(2021,1,8),15)", 2.0},  // weeks from Friday; Jan 1 2021 is one
        {"WEEKNUM(DATE(2012,3,9),3)", kNum},
        {"WEEKNUM(-1)", kNum},
        {"ISOWEEKNUM(DATE(2012,3,9))", 10.0},
        {"ISOWEEKNUM(DATE(2021,1,3))", 53.0},
        {"ISOWEEKNUM(DATE(2018,12,31))", 1.0},
        {"DAYS360(DATE(2011,1,30),DATE(2011,2,1))", 1.0},
        {"DAYS360(DATE(2011,1,1),DATE(2011,12,31))", 360.0},
        {"DAYS360(DATE(2011,1,1),DATE(2011,2,1))", 30.0},
        {"DAYS360(DATE(2011,1,31),DATE(2011,3,31))", 60.0},
        {"DAYS360(DATE(2011,1,31),DATE(2011,3,31),TRUE)", 60.0},
        {"DAYS360(DATE(2011,3,31),DATE(2011,1,31))", -60.0},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31))", 22.0},
        {"NETWORKDAYS.INTL(DATE(2006,2,28),DATE(2006,1,31))", -21.0},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,2,1),7,{\"2006/1/2\",\"2006/1/16\"})", 22.0},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,2,1),\"0010001\",{\"2006/1/2\",\"2006/1/16\"})", 20.0},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31),11)", 26.0},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31),8)", kNum},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31),\"1111111\")", kValue},
        {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31),\"011\")", kValue},
        {"WORKDAY.INTL(DATE(2012,1,1),30,0)", kNum},
        {"WORKDAY.INTL(DATE(2012,1,1),90,11)", 41013.0},
        {"WORKDAY.INTL(DATE(2012,1,1),30,17)", 40944.0},
        {"WORKDAY.INTL(DATE(2012,1,9),-1)", 40914.0},  // the Friday before
        {"WORKDAY.INTL(DATE(2012,1,6),1,1,DATE(2012,1,9))", 40918.0},
    });
}

TEST(LookupExtra, XmatchReshapeHyperlink) {
    checkTable({
        {"XMATCH(4,{5,4,3,2,1})", 2.0},
        {"XMATCH(4.5,{5,4,3,2,1},1)", 1.0},
        {"XMATCH(4.5,{5,4,3,2,1},-1)", 2.0},
        {"XMATCH(\"b*\",{\"apple\",\"banana\",\"berry\"},2)", 2.0},
        {"XMATCH(\"b*\",{\"apple\",\"banana\",\"berry\"},2,-1)", 3.0},
        {"XMATCH(\"B*\",{\"apple\",\"banana\"})", kNA},  // no wildcards in an exact match
        {"XMATCH(3,{1,2,3,4},0,2)", 3.0},
        {"XMATCH(9,{1,2})", kNA},
        {"XMATCH(1,{1,2},3)", kValue},
        {"XMATCH(1,{1,2},0,0)", kValue},
        {"XMATCH(1,{1,2;3,4})", kValue},
        {"SUM(XMATCH({2,1},{1,2}))", 3.0},
        {"XMATCH(3,A1:A4)", 3.0},
        {"TYPE(XMATCH(A3,A1:A4))", 1.0},  // one cell is one needle: a number, no array
        {"XMATCH(\"TEXT\",B1:B4)", 1.0},
        {"INDEX(EXPAND({1,2;3,4},3,3),3,3)", kNA},
        {"SUM(EXPAND({1,2;3,4},3,3,0))", 10.0},
        {"ROWS(EXPAND({1,2;3,4},3))", 3.0},
        {"EXPAND({1,2;3,4},1)", kValue},
        {"ROWS(WRAPROWS(SEQUENCE(1,10),3))", 4.0},
        {"INDEX(WRAPROWS(SEQUENCE(1,10),3),4,2)", kNA},
        {"INDEX(WRAPROWS(SEQUENCE(1,10),3,0),4,2)", 0.0},
        {"INDEX(WRAPCOLS({1,2,3,4,5},2),1,3)", 5.0},
        {"COLUMNS(WRAPROWS({1,2,3},5))", 5.0},
        {"WRAPROWS({1,2;3,4},2)", kValue},
        {"WRAPROWS({1,2},0)", kNum},
        {"ROWS(TRIMRANGE(A1:E10))", 4.0},
        {"COLUMNS(TRIMRANGE(A1:E10))", 4.0},
        {"ROWS(TRIMRANGE(A1:E10,2,0))", 4.0},
        {"COLUMNS(TRIMRANGE(A1:E10,2,0))", 5.0},
        {"ROWS(TRIMRANGE(A:A))", 4.0},
        {"TRIMRANGE(F1:G5)", kRef},
        {"TRIMRANGE({1,2})", kValue},
        {"HYPERLINK(\"http://example.com\",\"Click\")", S("Click")},
        {"HYPERLINK(\"http://example.com\")", S("http://example.com")},
        {"HYPERLINK(\"#Sheet1!A1\",A2)", 2.0},
    });
}

}  // namespace
}  // namespace quorix::sheet
