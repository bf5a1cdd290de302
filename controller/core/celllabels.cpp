#include "controller/core/celllabels.h"

#include <algorithm>

namespace quorix::controller {

std::string labelText(const AutomationValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return {};
    std::string label = *text;
    std::ranges::replace_if(label, [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    const auto first = label.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

std::vector<LabelledCell> readLabelledCells(ExcelAutomation& excel, const CellRange& range) {
    // One block holds the range and its neighbours to the left and above.
    CellRange block = range;
    block.row1 = std::max(range.row1 - 1, 0);
    block.col1 = std::max(range.col1 - 1, 0);
    const auto values = excel.read(rangeText(block));
    const auto at = [&](std::int32_t row, std::int32_t col) -> AutomationValue {
        const auto r = static_cast<std::size_t>(row - block.row1), c = static_cast<std::size_t>(col - block.col1);
        if (r >= values.size() || c >= values[r].size()) return {};
        return values[r][c];
    };
    std::vector<LabelledCell> cells;
    for (std::int32_t row = range.row1; row <= range.row2; ++row) {
        for (std::int32_t col = range.col1; col <= range.col2; ++col) {
            LabelledCell cell {{range.sheet, row, col, row, col}, at(row, col), {}};
            if (col > 0) cell.label = labelText(at(row, col - 1));
            if (cell.label.empty() && row > 0) cell.label = labelText(at(row - 1, col));
            cells.push_back(std::move(cell));
        }
    }
    return cells;
}

}  // namespace quorix::controller
