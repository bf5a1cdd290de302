#pragma once
// Cells as the controller meets them: the add-in's call-site address
// ("[Book.xlsx]Sheet1:B7") and the host's range texts ("'Sheet 1'!B2:C3"),
// and the range text to ask the host for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::controller {

// Rows and columns from 0; one cell has row1 == row2 and col1 == col2.
struct CellRange {
    std::string sheet;  // without quotes; empty for the first sheet
    std::int32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

// "[Book]Sheet:B7" (the workbook part optional). None for the texts the
// add-in gives when it has no cell ("No Caller ID", "????").
std::optional<CellRange> parseSiteAddress(std::string_view address);
// "'Sheet 1'!B2:C3", "Sheet1!$B$2", "B2" (quotes in a quoted name doubled).
std::optional<CellRange> parseRangeText(std::string_view text);

// "B7".
std::string cellName(std::int32_t row, std::int32_t col);
// "'Sheet 1'!B2:C3", "'Sheet1'!B2" for one cell; no sheet part when the
// sheet is empty.
std::string rangeText(const CellRange& range);

}  // namespace quorix::controller
