#pragma once
// The workbook's own statistics over a run: the cells whose formulas call
// QxMean, QxMin, QxMax, QxStDev, QxTotal, QxCorrelation, QxPercentile or
// QxData. They show their statistic once a run has ended (the last run's,
// after several), so the controller reads them after a simulation.
#include <string>
#include <string_view>
#include <vector>

#include "controller/core/automation.h"

namespace quorix::controller {

// True when `formula` calls one of the statistic functions (a name in a
// text literal does not count; case ignored).
bool callsStatistic(std::string_view formula);

struct StatisticCell {
    std::string cell;     // "'Sheet1'!C2", one cell of an array formula's range each
    std::string formula;  // as the host gives it, "=QxMean(D1)"
    std::string label;    // the text beside the cell (celllabels.h), empty for none
    AutomationValue value;  // the empty value for an error
};

// The statistic cells in the host's order of formulas. Throws
// EAutomationError when the host cannot list formulas or read cells.
std::vector<StatisticCell> readStatisticCells(ExcelAutomation& excel);

}  // namespace quorix::controller
