#include "controller/core/minimisercells.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace quorix::controller {

namespace {

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; }

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// The sheet part of "'Sheet 1'!B2:C3", quotes kept, with its '!'.
std::string sheetPrefix(const std::string& range) {
    const auto bang = range.rfind('!');
    return bang == std::string::npos ? std::string() : range.substr(0, bang + 1);
}

double number(const AutomationValue& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    return std::numeric_limits<double>::quiet_NaN();
}

// The text of the first argument after position `open` (just past the
// parenthesis); false for an argument that is neither a text constant nor
// a plain reference.
bool firstArgument(ExcelAutomation& excel, const std::string& formula, std::size_t open, const std::string& sheet,
                   std::string& text) {
    std::size_t i = open;
    while (i < formula.size() && std::isspace(static_cast<unsigned char>(formula[i]))) ++i;
    if (i < formula.size() && formula[i] == '"') {
        text.clear();
        for (++i; i < formula.size(); ++i) {
            if (formula[i] != '"') {
                text += formula[i];
            } else if (i + 1 < formula.size() && formula[i + 1] == '"') {
                text += '"';
                ++i;
            } else {
                return true;
            }
        }
        return false;
    }
    std::size_t end = i;
    bool quoted = false;
    while (end < formula.size() && (quoted || (formula[end] != ',' && formula[end] != ')'))) {
        if (formula[end] == '\'') quoted = !quoted;
        ++end;
    }
    std::string ref = trim(formula.substr(i, end - i));
    if (ref.empty() || ref.find_first_of("()+-*/&^<>= ") != std::string::npos) return false;
    for (char& c : ref)
        if (c == '$') c = ' ';
    std::erase(ref, ' ');
    if (ref.find('!') == std::string::npos) ref = sheet + ref;
    try {
        const auto rows = excel.read(ref);
        if (rows.empty() || rows[0].empty()) return false;
        const auto* s = std::get_if<std::string>(&rows[0][0]);
        if (s == nullptr) return false;
        text = *s;
        return true;
    } catch (const EAutomationError&) {
        return false;  // not a reference the host knows
    }
}

}  // namespace

bool callsWithName(ExcelAutomation& excel, const std::string& formula, const std::string& function,
                   const std::string& name, const std::string& sheet) {
    const std::string f = upper(formula);
    const std::string call = upper(function) + "(";
    for (std::size_t at = f.find(call); at != std::string::npos; at = f.find(call, at + 1)) {
        if (at > 0 && identifierChar(f[at - 1])) continue;
        std::string text;
        if (firstArgument(excel, formula, at + call.size(), sheet, text) && text == name) return true;
    }
    return false;
}

MinimiserCells findMinimiserCells(ExcelAutomation& excel, const std::string& name) {
    MinimiserCells cells;
    // QxMinimize( is no part of QxMinimizeResult(, so one list serves both.
    for (const FormulaCell& f : excel.formulas("QxMinimize")) {
        const std::string sheet = sheetPrefix(f.range);
        if (callsWithName(excel, f.formula, "QxMinimize", name, sheet)) cells.decisions.push_back(f.range);
        if (callsWithName(excel, f.formula, "QxMinimizeResult", name, sheet)) cells.results.push_back(f.range);
    }
    return cells;
}

MinimiserCells requireMinimiserCells(ExcelAutomation& excel, const std::string& name) {
    MinimiserCells cells = findMinimiserCells(excel, name);
    if (cells.decisions.empty())
        throw std::runtime_error("No QxMinimize cell of the workbook carries the name \"" + name + "\"");
    if (cells.results.empty())
        throw std::runtime_error("No QxMinimizeResult cell of the workbook carries the name \"" + name + "\"");
    return cells;
}

MinimumReading readMinimum(ExcelAutomation& excel, const MinimiserCells& cells) {
    MinimumReading reading;
    reading.value = std::numeric_limits<double>::quiet_NaN();
    if (!cells.decisions.empty())
        for (const auto& row : excel.read(cells.decisions.front()))
            for (const auto& v : row) reading.point.push_back(number(v));
    if (!cells.results.empty()) {
        const auto rows = excel.read(cells.results.front());
        if (!rows.empty() && !rows[0].empty()) reading.value = number(rows[0][0]);
    }
    return reading;
}

std::string minimumText(const std::string& name, const std::string& cells, const MinimumReading& reading) {
    const auto number = [](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.10g", v);
        return std::string(buf);
    };
    std::string text = "Minimum of \"" + name + "\" (" + cells + "):\n  point:";
    for (std::size_t i = 0; i < reading.point.size(); ++i) text += (i == 0 ? " " : ", ") + number(reading.point[i]);
    return text + "\n  objective: " + number(reading.value) + "\n";
}

}  // namespace quorix::controller
