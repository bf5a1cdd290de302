#include "sheethost/model/workbook.h"

#include <algorithm>
#include <stdexcept>

#include "sheethost/model/limits.h"

namespace quorix::sheet {

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (auto& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    return out;
}

int32_t Workbook::addSheet(std::string name) {
    if (findSheet(name) >= 0) throw std::runtime_error("duplicate sheet name '" + name + "'");
    Sheet s;
    s.name = std::move(name);
    sheets_.push_back(std::move(s));
    ++version_;
    return int32_t(sheets_.size()) - 1;
}

int32_t Workbook::findSheet(std::string_view name) const {
    auto up = upperAscii(name);
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (upperAscii(sheets_[i].name) == up) return int32_t(i);
    return -1;
}

namespace {

// A quarter more at least, so that a workbook announced sheet by sheet is
// not copied once per sheet.
template <class T>
void reserveMore(std::vector<T>& v, int64_t more) {
    const size_t need = v.size() + size_t(std::max<int64_t>(more, 0));
    if (need > v.capacity()) v.reserve(std::max(need, v.capacity() + v.capacity() / 4));
}

}  // namespace

void Workbook::reserve(int64_t cells, int64_t formulas) {
    reserveMore(values_, cells);
    reserveMore(addresses_, cells);
    reserveMore(cellFormula_, cells);
    reserveMore(formulas_, formulas);
}

int32_t Workbook::ensureCell(const CellAddress& a) {
    if (a.sheet < 0 || a.sheet >= sheetCount() || a.row < 0 || a.row >= kMaxRows || a.col < 0 || a.col >= kMaxCols)
        throw std::out_of_range("cell address outside the workbook");
    auto& s = sheets_[size_t(a.sheet)];
    const int64_t newRows = std::max<int64_t>(0, int64_t(a.row) + 1 - int64_t(s.rows.size()));
    const int64_t newCols = size_t(a.row) < s.rows.size()
                                ? std::max<int64_t>(0, int64_t(a.col) + 1 - int64_t(s.rows[size_t(a.row)].size()))
                                : int64_t(a.col) + 1;
    if (newRows + newCols > 0) {
        const int64_t limit = hostLimits().workbookCells;
        if (gridCells_ + newRows + newCols > limit)
            overLimit("the workbook's grid", gridCells_ + newRows + newCols, limit, "cells", "--max-cells");
        gridCells_ += newRows + newCols;
    }
    if (size_t(a.row) >= s.rows.size()) s.rows.resize(size_t(a.row) + 1);
    auto& row = s.rows[size_t(a.row)];
    if (size_t(a.col) >= row.size()) row.resize(size_t(a.col) + 1, -1);
    if (a.col + 1 > s.usedCols) s.usedCols = a.col + 1;
    int32_t& id = row[size_t(a.col)];
    if (id < 0) {
        id = int32_t(values_.size());
        values_.emplace_back();
        addresses_.push_back(a);
        cellFormula_.push_back(-1);
    }
    return id;
}

const Value& Workbook::value(const CellAddress& a) const {
    static const Value kEmpty;
    if (a.sheet < 0 || a.sheet >= sheetCount()) return kEmpty;
    int32_t id = cellId(a);
    return id < 0 ? kEmpty : values_[size_t(id)];
}

void Workbook::dropFormula(int32_t id) {
    int32_t f = cellFormula_[size_t(id)];
    if (f < 0) return;
    auto& def = formulas_[size_t(f)];
    def.removed = true;
    for (int32_t r = 0; r < def.rows; ++r)
        for (int32_t c = 0; c < def.cols; ++c) {
            int32_t m = cellId({def.anchor.sheet, def.anchor.row + r, def.anchor.col + c});
            if (m >= 0) cellFormula_[size_t(m)] = -1;
        }
    ++version_;
}

void Workbook::setValue(const CellAddress& a, Value v) {
    int32_t id = ensureCell(a);
    constantChanging(a);
    if (cellFormula_[size_t(id)] >= 0) dropFormula(id);
    values_[size_t(id)] = std::move(v);
}

void Workbook::setFormula(const CellAddress& a, std::string text) { placeFormula(a, 1, 1, std::move(text), false); }

void Workbook::setArrayFormula(const CellAddress& topLeft, int32_t rows, int32_t cols, std::string text) {
    placeFormula(topLeft, rows, cols, std::move(text), true);
}

void Workbook::placeFormula(const CellAddress& topLeft, int32_t rows, int32_t cols, std::string text, bool isArray) {
    if (rows < 1 || cols < 1) throw std::invalid_argument("empty array formula range");
    if (int64_t(rows) * cols > hostLimits().arrayFormulaCells)
        overLimit("the array formula at " + sheets_[size_t(topLeft.sheet)].name + "!" + cellName(topLeft.row, topLeft.col),
                  int64_t(rows) * cols, hostLimits().arrayFormulaCells, "cells", "--max-array-cells");
    if (int64_t(formulas_.size()) + 1 > hostLimits().formulas)
        overLimit("the workbook's formulas", int64_t(formulas_.size()) + 1, hostLimits().formulas, "formulas",
                  "--max-formulas");
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) dropFormula(ensureCell({topLeft.sheet, topLeft.row + r, topLeft.col + c}));
    FormulaDef def;
    def.anchor = topLeft;
    def.text = std::move(text);
    def.isArray = isArray;
    def.rows = rows;
    def.cols = cols;
    int32_t index = int32_t(formulas_.size());
    formulas_.push_back(std::move(def));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            cellFormula_[size_t(cellId({topLeft.sheet, topLeft.row + r, topLeft.col + c}))] = index;
    ++version_;
}

void Workbook::defineName(std::string name, std::string formula, int32_t scope) {
    for (auto& n : names_)
        if (n.scope == scope && upperAscii(n.name) == upperAscii(name)) {
            n.formula = std::move(formula);
            ++version_;
            return;
        }
    names_.push_back({std::move(name), scope, std::move(formula)});
    ++version_;
}

const TableDef* Workbook::findTable(std::string_view name, const CellAddress& at) const {
    std::string up = upperAscii(name);
    for (const auto& t : tables_) {
        if (!name.empty() ? upperAscii(t.name) == up
                          : (t.sheet == at.sheet && at.row >= t.r1 && at.row <= t.r2 && at.col >= t.c1 && at.col <= t.c2))
            return &t;
    }
    return nullptr;
}

const DefinedName* Workbook::findName(std::string_view name, int32_t sheet) const {
    auto up = upperAscii(name);
    const DefinedName* global = nullptr;
    for (const auto& n : names_) {
        if (upperAscii(n.name) != up) continue;
        if (n.scope == sheet && sheet >= 0) return &n;
        if (n.scope < 0) global = &n;
    }
    return global;
}

}  // namespace quorix::sheet
