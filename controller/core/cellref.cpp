#include "controller/core/cellref.h"

#include <cctype>

namespace quorix::controller {

namespace {

// The largest sheet the host reads (XFD1048576).
constexpr std::int32_t kMaxRows = 1048576, kMaxCols = 16384;

// "B7" or "$B$7" at the start of `text`; the rest is left in `text`.
bool takeCell(std::string_view& text, std::int32_t& row, std::int32_t& col) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    std::int64_t c = 0;
    const std::size_t letters = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && i - letters < 3)
        c = c * 26 + (std::toupper(static_cast<unsigned char>(text[i++])) - 'A' + 1);
    if (i == letters) return false;
    if (i < text.size() && text[i] == '$') ++i;
    std::int64_t r = 0;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - digits < 8)
        r = r * 10 + (text[i++] - '0');
    if (i == digits || r < 1 || r > kMaxRows || c > kMaxCols) return false;
    row = static_cast<std::int32_t>(r - 1);
    col = static_cast<std::int32_t>(c - 1);
    text.remove_prefix(i);
    return true;
}

std::optional<CellRange> parseCells(std::string sheet, std::string_view cells) {
    CellRange range;
    range.sheet = std::move(sheet);
    if (!takeCell(cells, range.row1, range.col1)) return std::nullopt;
    range.row2 = range.row1;
    range.col2 = range.col1;
    if (!cells.empty() && cells.front() == ':') {
        cells.remove_prefix(1);
        if (!takeCell(cells, range.row2, range.col2)) return std::nullopt;
        if (range.row2 < range.row1 || range.col2 < range.col1) return std::nullopt;
    }
    if (!cells.empty()) return std::nullopt;
    return range;
}

}  // namespace

std::optional<CellRange> parseSiteAddress(std::string_view address) {
    if (!address.empty() && address.front() == '[') {
        const auto close = address.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        address.remove_prefix(close + 1);
    }
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    return parseCells(std::string(address.substr(0, colon)), address.substr(colon + 1));
}

std::optional<CellRange> parseRangeText(std::string_view text) {
    std::string sheet;
    if (!text.empty() && text.front() == '\'') {
        std::size_t i = 1;
        for (;; ++i) {
            if (i >= text.size()) return std::nullopt;
            if (text[i] != '\'') {
                sheet += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '\'') {
                sheet += '\'';
                ++i;
            } else {
                break;
            }
        }
        if (i + 1 >= text.size() || text[i + 1] != '!' || sheet.empty()) return std::nullopt;
        text.remove_prefix(i + 2);
    } else if (const auto bang = text.rfind('!'); bang != std::string_view::npos) {
        if (bang == 0) return std::nullopt;
        sheet = std::string(text.substr(0, bang));
        text.remove_prefix(bang + 1);
    }
    return parseCells(std::move(sheet), text);
}

std::string cellName(std::int32_t row, std::int32_t col) {
    std::string letters;
    for (std::int64_t c = std::int64_t(col) + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(std::int64_t(row) + 1);
}

std::string rangeText(const CellRange& range) {
    std::string text;
    if (!range.sheet.empty()) {
        text = "'";
        for (char c : range.sheet) text += c == '\'' ? std::string("''") : std::string(1, c);
        text += "'!";
    }
    text += cellName(range.row1, range.col1);
    if (range.row2 != range.row1 || range.col2 != range.col1) text += ":" + cellName(range.row2, range.col2);
    return text;
}

}  // namespace quorix::controller
