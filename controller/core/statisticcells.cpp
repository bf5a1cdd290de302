#include "controller/core/statisticcells.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "controller/core/celllabels.h"
#include "controller/core/cellref.h"
#include "controller/core/formulacalls.h"

namespace quorix::controller {
namespace {

// The statistics over a run, without their "Qx", in lower case.
constexpr std::string_view kStatistics[] {"mean",  "min",         "max",        "stdev",
                                          "total", "correlation", "percentile", "data"};

}  // namespace

bool callsStatistic(std::string_view formula) {
    bool found = false;
    forEachQxCall(formula, [&](std::string_view name) {
        found = std::ranges::find(kStatistics, name) != std::end(kStatistics);
        return !found;
    });
    return found;
}

std::vector<StatisticCell> readStatisticCells(ExcelAutomation& excel) {
    std::vector<StatisticCell> cells;
    // Reading order: sheet by sheet as they first come, then row by row.
    std::vector<std::string> sheets;
    std::vector<std::tuple<std::size_t, std::int32_t, std::int32_t>> keys;
    for (const auto& formula : excel.formulas("Qx")) {
        if (!callsStatistic(formula.formula)) continue;
        const auto range = parseRangeText(formula.range);
        if (!range) throw EAutomationError("The host listed a formula at \"" + formula.range + "\", not a range");
        auto sheet = std::ranges::find(sheets, range->sheet);
        if (sheet == sheets.end()) sheet = sheets.insert(sheet, range->sheet);
        const auto sheetIndex = static_cast<std::size_t>(sheet - sheets.begin());
        for (auto& cell : readLabelledCells(excel, *range)) {
            keys.emplace_back(sheetIndex, cell.cell.row1, cell.cell.col1);
            cells.push_back({rangeText(cell.cell), formula.formula, std::move(cell.label), std::move(cell.value)});
        }
    }
    std::vector<std::size_t> order(cells.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<StatisticCell> sorted;
    sorted.reserve(cells.size());
    for (const std::size_t i : order) sorted.push_back(std::move(cells[i]));
    return sorted;
}

}  // namespace quorix::controller
