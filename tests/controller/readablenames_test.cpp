// What makes quorix-run's data readable: the cells named in the add-in's
// addresses and the host's ranges, the labels beside cells, unique input
// names and the statistic cells found by their formulas.
#include <gtest/gtest.h>

#include <map>

#include "controller/core/celllabels.h"
#include "controller/core/cellref.h"
#include "controller/core/inputnames.h"
#include "controller/core/statisticcells.h"

using namespace quorix::controller;

namespace {

struct RefCase {
    const char* text;
    bool site;             // an add-in address, else a host range
    const char* expected;  // rangeText of the parse; nullptr: not a cell
};

TEST(CellRef, ParsesAddressesAndRangesAndWritesThemBack) {
    const RefCase cases[] {
        {"[m.xlsx]Sheet1:B7", true, "'Sheet1'!B7"},
        {"[m.xlsx]Q1: costs:AA10", true, "'Q1: costs'!AA10"},  // the last colon
        {"Sheet1:XFD1048576", true, "'Sheet1'!XFD1048576"},
        {"No Caller ID", true, nullptr},
        {"????", true, nullptr},
        {"[m.xlsx]Sheet1:A0", true, nullptr},
        {"[m.xlsx]Sheet1:XFE1", true, nullptr},
        {"'It''s'!$B$2:C3", false, "'It''s'!B2:C3"},
        {"Sheet1!b2", false, "'Sheet1'!B2"},
        {"C3", false, "C3"},
        {"'Sheet1'!C3:B2", false, nullptr},
        {"'Sheet1!C3", false, nullptr},
        {"'Sheet1'!", false, nullptr},
        {"Sheet1!B2x", false, nullptr},
    };
    for (const RefCase& c : cases) {
        const auto range = c.site ? parseSiteAddress(c.text) : parseRangeText(c.text);
        if (c.expected == nullptr) {
            EXPECT_FALSE(range.has_value()) << c.text << " -> " << rangeText(*range);
        } else {
            ASSERT_TRUE(range.has_value()) << c.text;
            EXPECT_EQ(rangeText(*range), c.expected);
        }
    }
}

TEST(InputNames, DuplicatesGetTheNextFreeSuffixTheFirstKeepsItsName) {
    std::vector<std::string> names {"a", "b", "a", "a #3", "a", "b"};
    makeNamesUnique(names);
    EXPECT_EQ(names, (std::vector<std::string> {"a", "b", "a #2", "a #3", "a #4", "b #2"}));
    EXPECT_EQ(labelledName("[m.xlsx]S:B2, Normal", "Cost"), "[m.xlsx]S:B2, Normal (Cost)");
    EXPECT_EQ(labelledName("[m.xlsx]S:B2, Normal", ""), "[m.xlsx]S:B2, Normal");
}

TEST(StatisticCells, CallsOfTheStatisticFunctionsOnly) {
    for (const char* formula : {"=QxMean(D1)", "=qxpercentile(D1,90)", "=QxRunOutput(\"m\",QxStDev(B2))",
                                "=1+QxData(A1,3)", "=QxCorrelation(A1,B1)", "=QxTotal(A1)", "=QxMin(A1)+QxMax(A1)"})
        EXPECT_TRUE(callsStatistic(formula)) << formula;
    for (const char* formula : {"=QxDataArray(\"x\",A1)", "=QxMinimize(\"x\",B1:C1)", "=\"QxMean(A1)\"",
                                "=QxNormal(0,1)", "=MyQxMean(A1)", "=QxMean"})
        EXPECT_FALSE(callsStatistic(formula)) << formula;
}

// A host whose cells are a map of "'Sheet'!B2" texts to values.
class MapAutomation : public ExcelAutomation {
public:
    std::map<std::string, AutomationValue> cells;
    std::vector<FormulaCell> formulaList;
    std::vector<std::string> reads;

    void attach() override {}
    void detach() override {}
    bool attached() const override { return true; }
    std::string activeWorkbookName() override { return "m.xlsx"; }
    void bindBeforeClose(std::function<void()>) override {}
    void calculate() override {}
    AutomationValue run(std::string_view, std::span<const AutomationArg>) override { return {}; }
    std::vector<FormulaCell> formulas(std::string_view) override { return formulaList; }
    std::vector<std::vector<AutomationValue>> read(std::string_view text) override {
        reads.emplace_back(text);
        const auto range = parseRangeText(text);
        if (!range || range->sheet == "Gone") throw EAutomationError("not a range of this workbook");
        std::vector<std::vector<AutomationValue>> rows;
        for (std::int32_t r = range->row1; r <= range->row2; ++r) {
            rows.emplace_back();
            for (std::int32_t c = range->col1; c <= range->col2; ++c) {
                const auto found = cells.find(rangeText({range->sheet, r, c, r, c}));
                rows.back().push_back(found == cells.end() ? AutomationValue {} : found->second);
            }
        }
        return rows;
    }
};

TEST(CellLabels, TheTextToTheLeftElseTheTextAbove) {
    MapAutomation host;
    host.cells = {{"'S'!A2", std::string(" Drug\ncost ")}, {"'S'!B1", std::string("Above B2")},
                  {"'S'!C1", std::string("Above C2")},    {"'S'!A3", 4.0},
                  {"'S'!B2", 1.5},                        {"'S'!A5", std::string("  ")},
                  {"'S'!A4", std::string("Above A5")}};
    const auto labelOf = [&](const char* cell) { return readLabelledCells(host, *parseRangeText(cell)).front().label; };
    EXPECT_EQ(labelOf("'S'!B2"), "Drug cost");   // left, blanks and line breaks tidied
    EXPECT_EQ(labelOf("'S'!C2"), "Above C2");    // left is a number
    EXPECT_EQ(labelOf("'S'!B3"), "");            // left is a number, above too
    EXPECT_EQ(labelOf("'S'!A5"), "Above A5");    // column A: above only (left of it nothing)
    EXPECT_EQ(labelOf("'S'!A1"), "");            // no neighbours at all
    EXPECT_EQ(host.reads.back(), "'S'!A1");

    // One request per distinct cell; a host that cannot read leaves every
    // name without a label and says why.
    host.reads.clear();
    std::string error;
    auto inputs = readableInputNames(host, {"[m.xlsx]S:B2, Poisson", "[m.xlsx]S:B2, Poisson", "No Caller ID, Beta"}, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(host.reads.size(), 1u);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].name, "[m.xlsx]S:B2, Poisson (Drug cost)");
    EXPECT_EQ(inputs[1].name, "[m.xlsx]S:B2, Poisson (Drug cost) #2");
    EXPECT_EQ(inputs[1].site, "[m.xlsx]S:B2");
    EXPECT_EQ(inputs[1].distribution, "Poisson");
    EXPECT_EQ(inputs[2].name, "No Caller ID, Beta");
    inputs = readableInputNames(host, {"[m.xlsx]S:B2, Normal", "[m.xlsx]Gone:B2, Normal"}, error);
    EXPECT_EQ(error, "not a range of this workbook");
    EXPECT_EQ(inputs[0].name, "[m.xlsx]S:B2, Normal");
    EXPECT_EQ(inputs[0].label, "");
}

TEST(StatisticCells, ReadInReadingOrderWithLabelsAndValues) {
    MapAutomation host;
    host.formulaList = {{"'T'!B1", "=QxMax(A1)"},
                        {"'S'!C3", "=QxMean(D1)"},
                        {"'S'!B2:C2", "=QxPercentile(D1,{5,95})"},
                        {"'S'!D1", "=QxOutput(\"X\",A1)"}};
    host.cells = {{"'S'!B3", std::string("Mean")}, {"'S'!C3", 61.5}, {"'S'!A2", std::string("P5, P95")},
                  {"'S'!B2", 1.0}, {"'S'!C2", 9.0}, {"'T'!A1", std::string("Max")}};
    const auto cells = readStatisticCells(host);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].cell, "'T'!B1");  // the sheet listed first comes first
    EXPECT_EQ(cells[0].label, "Max");
    EXPECT_EQ(cells[1].cell, "'S'!B2");
    EXPECT_EQ(cells[1].label, "P5, P95");
    EXPECT_EQ(cells[2].cell, "'S'!C2");
    EXPECT_EQ(cells[2].label, "");  // its left neighbour is the array's number
    EXPECT_EQ(std::get<double>(cells[2].value), 9.0);
    EXPECT_EQ(cells[3].cell, "'S'!C3");
    EXPECT_EQ(cells[3].label, "Mean");
    EXPECT_EQ(cells[3].formula, "=QxMean(D1)");
}

}  // namespace
