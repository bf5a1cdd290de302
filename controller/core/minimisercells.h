#pragma once
// Where a minimiser lives in the workbook: the QxMinimize ranges and the
// QxMinimizeResult cells that carry its name, found through the host's list
// of formulas, and the decision values and objective read back from them.
#include <string>
#include <vector>

#include "controller/core/automation.h"

namespace quorix::controller {

struct MinimiserCells {
    std::vector<std::string> decisions;  // QxMinimize ranges, "'Sheet1'!B2:C2"
    std::vector<std::string> results;    // QxMinimizeResult cells
};

// The first argument of each call of `function` in `formula` that names
// `name`: a text constant, or a reference to a cell holding the text (read
// through `excel`, on `sheet` when it names none). Other expressions never
// match.
bool callsWithName(ExcelAutomation& excel, const std::string& formula, const std::string& function,
                   const std::string& name, const std::string& sheet);

MinimiserCells findMinimiserCells(ExcelAutomation& excel, const std::string& name);

// The cells of a minimiser that can run: throws std::runtime_error naming
// what is missing, as a name no cell carries would run simulations for
// nothing.
MinimiserCells requireMinimiserCells(ExcelAutomation& excel, const std::string& name);

struct MinimumReading {
    std::vector<double> point;  // the first QxMinimize range, row by row (NaN where not a number)
    double value = 0;           // the first QxMinimizeResult cell (NaN when not a number)
};

// Throws EAutomationError when the cells cannot be read.
MinimumReading readMinimum(ExcelAutomation& excel, const MinimiserCells& cells);

// The minimum as the controllers show it:
//   Minimum of "xy" ('Sheet1'!A2:B2):
//     point: 3, -1
//     objective: 0
// each line ending in '\n'.
std::string minimumText(const std::string& name, const std::string& cells, const MinimumReading& reading);

}  // namespace quorix::controller
