#include "sheethost/functions/registry.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "sheethost/functions/families.h"

namespace quorix::sheet {

namespace {

constexpr std::string_view kWalkAllAreas[] = {
    "SUM", "SUMSQ", "PRODUCT", "AVERAGE", "AVERAGEA", "COUNT", "COUNTA", "MAX", "MIN", "MAXA", "MINA",
    "MEDIAN", "MODE", "MODE.SNGL", "LARGE", "SMALL", "PERCENTILE", "PERCENTILE.INC", "PERCENTILE.EXC",
    "QUARTILE", "QUARTILE.INC", "QUARTILE.EXC", "STDEV", "STDEV.S", "STDEVP", "STDEV.P", "STDEVA", "VAR",
    "VAR.S", "VARP", "VAR.P", "DEVSQ", "GEOMEAN", "HARMEAN", "SKEW", "KURT", "SUBTOTAL", "AND", "OR", "XOR",
    "CONCAT", "TEXTJOIN", "NPV", "RANK", "RANK.EQ", "RANK.AVG", "ISREF"};

// Every family table with the category of its functions (an entry may name
// its own). A new family joins with one line here.
struct Family {
    FunctionCategory category;
    std::span<const FunctionInfo> (*functions)();
};
constexpr Family kFamilies[] = {
    {FunctionCategory::MathTrig, fn::mathFunctions},
    {FunctionCategory::Statistical, fn::conditionalFunctions},
    {FunctionCategory::MathTrig, fn::matrixFunctions},
    {FunctionCategory::Statistical, fn::statisticsFunctions},
    {FunctionCategory::Statistical, fn::regressionFunctions},
    {FunctionCategory::Statistical, fn::distributionFunctions},
    {FunctionCategory::Logical, fn::logicalFunctions},
    {FunctionCategory::LookupReference, fn::lookupFunctions},
    {FunctionCategory::Information, fn::informationFunctions},
    {FunctionCategory::Text, fn::textFunctions},
    {FunctionCategory::DateTime, fn::datetimeFunctions},
    {FunctionCategory::Financial, fn::financialFunctions},
    {FunctionCategory::LookupReference, fn::dynamicArrayFunctions},
    {FunctionCategory::Engineering, fn::engineeringFunctions},
    {FunctionCategory::Engineering, fn::radixFunctions},
    {FunctionCategory::Engineering, fn::complexFunctions},
    {FunctionCategory::Engineering, fn::convertFunctions},
    {FunctionCategory::MathTrig, fn::trigonometryFunctions},
    {FunctionCategory::MathTrig, fn::integerFunctions},
    {FunctionCategory::MathTrig, fn::sumFunctions},
    {FunctionCategory::MathTrig, fn::multipleFunctions},
    {FunctionCategory::MathTrig, fn::numeralFunctions},
    {FunctionCategory::MathTrig, fn::aggregateFunctions},
    {FunctionCategory::Statistical, fn::descriptiveFunctions},
    {FunctionCategory::Statistical, fn::probabilityFunctions},
    {FunctionCategory::Statistical, fn::hypothesisTestFunctions},
    {FunctionCategory::Statistical, fn::growthFunctions},
    {FunctionCategory::Statistical, fn::forecastEtsFunctions},
    {FunctionCategory::Compatibility, fn::compatibilityFunctions},
    {FunctionCategory::Information, fn::sheetInfoFunctions},
    {FunctionCategory::Text, fn::textCodeFunctions},
    {FunctionCategory::Text, fn::textSplitFunctions},
    {FunctionCategory::Text, fn::textFormatFunctions},
    {FunctionCategory::Text, fn::regexFunctions},
    {FunctionCategory::DateTime, fn::calendarFunctions},
    {FunctionCategory::LookupReference, fn::xmatchFunctions},
    {FunctionCategory::LookupReference, fn::reshapeFunctions},
    {FunctionCategory::LookupReference, fn::hyperlinkFunctions},
    {FunctionCategory::Database, fn::databaseFunctions},
    {FunctionCategory::Financial, fn::annuityFunctions},
    {FunctionCategory::Financial, fn::securityFunctions},
    {FunctionCategory::Financial, fn::depreciationFunctions},
    {FunctionCategory::Financial, fn::oddCouponFunctions},
};

struct Table {
    std::vector<FunctionInfo> all;
    std::unordered_map<std::string_view, int32_t> byName;
    Table() {
        for (const auto& family : kFamilies)
            for (FunctionInfo f : family.functions()) {
                if (!byName.emplace(f.name, int32_t(all.size())).second)
                    throw std::logic_error("built-in function listed twice: " + std::string(f.name));
                if (f.category == FunctionCategory::FromFamily) f.category = family.category;
                all.push_back(f);
            }
        // The functions whose reference arguments all go through the shared
        // range walking (functions/args.h), which walks every area.
        for (std::string_view name : kWalkAllAreas) {
            auto it = byName.find(name);
            if (it == byName.end()) throw std::logic_error("multi-area function not built in: " + std::string(name));
            all[size_t(it->second)].flags = uint8_t(all[size_t(it->second)].flags | kMultiArea);
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

int32_t findBuiltin(std::string_view upperName) {
    const auto& t = table();
    auto it = t.byName.find(upperName);
    return it == t.byName.end() ? -1 : it->second;
}

const FunctionInfo& builtin(int32_t id) { return table().all[size_t(id)]; }

std::span<const FunctionInfo> allBuiltins() { return table().all; }

std::string_view categoryName(FunctionCategory c) {
    switch (c) {
    case FunctionCategory::FromFamily: break;
    case FunctionCategory::MathTrig: return "Math and trigonometry";
    case FunctionCategory::Statistical: return "Statistical";
    case FunctionCategory::Text: return "Text";
    case FunctionCategory::Logical: return "Logical";
    case FunctionCategory::LookupReference: return "Lookup and reference";
    case FunctionCategory::DateTime: return "Date and time";
    case FunctionCategory::Financial: return "Financial";
    case FunctionCategory::Engineering: return "Engineering";
    case FunctionCategory::Information: return "Information";
    case FunctionCategory::Database: return "Database";
    case FunctionCategory::Compatibility: return "Compatibility";
    }
    return "(family)";
}

}  // namespace quorix::sheet
