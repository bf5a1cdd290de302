#pragma once
// The label a modeller writes beside a cell: the text in the cell to its
// left or, when that holds no text (or the cell is in column A), the text
// in the cell above. Read through the automation, one request per range.
#include <string>
#include <vector>

#include "controller/core/automation.h"
#include "controller/core/cellref.h"

namespace quorix::controller {

// A value as a label: a text with its line breaks and tabs made blanks and
// its outer blanks trimmed; empty for anything else.
std::string labelText(const AutomationValue& value);

struct LabelledCell {
    CellRange cell;  // one cell of the range
    AutomationValue value;
    std::string label;  // empty when neither neighbour holds text
};

// Every cell of `range`, row by row, with its value and label. Throws
// EAutomationError when the host cannot read the cells.
std::vector<LabelledCell> readLabelledCells(ExcelAutomation& excel, const CellRange& range);

}  // namespace quorix::controller
