#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheethost/model/address.h"
#include "sheethost/model/derived.h"
#include "sheethost/model/value.h"

namespace quorix::sheet {

// One worksheet: a map from positions to cell ids, stored row by row so that
// ranges are walked without hashing.
struct Sheet {
    std::string name;
    std::vector<std::vector<int32_t>> rows;  // rows[r][c] = cell id, -1 for none
    int32_t usedCols = 0;

    int32_t cellId(int32_t r, int32_t c) const {
        if (r < 0 || size_t(r) >= rows.size()) return -1;
        const auto& row = rows[size_t(r)];
        return c >= 0 && size_t(c) < row.size() ? row[size_t(c)] : -1;
    }
    int32_t usedRows() const { return int32_t(rows.size()); }
};

// A formula as written in a cell; an array formula covers rows x cols cells
// starting at its anchor and is evaluated once for all of them.
struct FormulaDef {
    CellAddress anchor;
    std::string text;  // without the leading '='
    bool isArray = false;
    int32_t rows = 1, cols = 1;
    bool removed = false;
};

// A table (list object): its full area including header and totals rows.
struct TableDef {
    std::string name;
    int32_t sheet = 0;
    int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    int32_t headerRows = 1, totalsRows = 0;
    std::vector<std::string> columns;
};

struct DefinedName {
    std::string name;
    int32_t scope = -1;   // sheet index, -1 for the whole workbook
    std::string formula;  // without the leading '='
};

class Workbook {
public:
    int32_t addSheet(std::string name);  // throws on a duplicate name
    int32_t sheetCount() const { return int32_t(sheets_.size()); }
    const Sheet& sheet(int32_t i) const { return sheets_[size_t(i)]; }
    int32_t findSheet(std::string_view name) const;  // case-insensitive, -1 when absent

    int32_t cellId(const CellAddress& a) const { return sheets_[size_t(a.sheet)].cellId(a.row, a.col); }
    int32_t ensureCell(const CellAddress& a);
    int32_t cellCount() const { return int32_t(values_.size()); }
    // Room for this many more cells and formulas, as a file announces them:
    // the tables then grow once, not by doubling past what they need.
    void reserve(int64_t cells, int64_t formulas);
    const CellAddress& address(int32_t id) const { return addresses_[size_t(id)]; }

    const Value& value(const CellAddress& a) const;
    const Value& valueById(int32_t id) const { return values_[size_t(id)]; }
    const Value* values() const { return values_.data(); }  // by cell id
    // A cell's value to overwrite; a constant's watcher hears of it first.
    Value& mutableValue(int32_t id) {
        if (cellFormula_[size_t(id)] < 0) constantChanging(addresses_[size_t(id)]);
        return values_[size_t(id)];
    }
    // The value of a formula cell, which the engine writes on every
    // recalculation: nothing is kept from formula results, so no one is told.
    Value& formulaResult(int32_t id) { return values_[size_t(id)]; }
    // Sets a constant; a formula in that cell is removed.
    void setValue(const CellAddress& a, Value v);
    // Sets a formula (text without '='), keeping the current value as its cached value.
    void setFormula(const CellAddress& a, std::string text);
    // An array formula (also a single-cell one) is evaluated in array mode and fills its range.
    void setArrayFormula(const CellAddress& topLeft, int32_t rows, int32_t cols, std::string text);

    int32_t formulaOf(int32_t cellId) const { return cellFormula_[size_t(cellId)]; }
    const std::vector<FormulaDef>& formulas() const { return formulas_; }

    void defineName(std::string name, std::string formula, int32_t scope = -1);
    // A sheet-scoped name of `sheet` wins over a workbook-scoped one.
    const DefinedName* findName(std::string_view name, int32_t sheet) const;
    const std::vector<DefinedName>& names() const { return names_; }

    void addTable(TableDef t) { tables_.push_back(std::move(t)); ++version_; }
    // By name (case-insensitive), or the table holding `at` when name is empty.
    const TableDef* findTable(std::string_view name, const CellAddress& at) const;

    // What the functions keep from the constants (functions/lookup_index.h);
    // it hears of every change to a constant through setValue and mutableValue.
    ConstantsWatcher* lookupIndexes() const { return lookupIndexes_.get(); }
    void setLookupIndexes(std::unique_ptr<ConstantsWatcher> w) const { lookupIndexes_.reset(std::move(w)); }

    // Changes whenever formulas, names or sheets change, so compiled state can be rebuilt.
    uint64_t structureVersion() const { return version_; }

    // Problems met while loading (unreadable formulas and the like), each once.
    void warn(std::string message) { warnings_.push_back(std::move(message)); }
    const std::vector<std::string>& warnings() const { return warnings_; }

    std::string displayName;  // file name the workbook came from

    // Iterative calculation: circular references are evaluated repeatedly
    // until no value moves by more than iterateDelta, at most iterateCount times.
    struct CalcSettings {
        bool iterate = false;
        int32_t iterateCount = 100;
        double iterateDelta = 0.001;
    } calc;

private:
    void placeFormula(const CellAddress& topLeft, int32_t rows, int32_t cols, std::string text, bool isArray);
    void dropFormula(int32_t id);
    void constantChanging(const CellAddress& a) {
        if (ConstantsWatcher* w = lookupIndexes_.get()) w->constantChanged(a);
    }

    std::vector<Sheet> sheets_;
    std::vector<Value> values_;
    std::vector<CellAddress> addresses_;
    std::vector<int32_t> cellFormula_;
    std::vector<FormulaDef> formulas_;
    std::vector<DefinedName> names_;
    std::vector<TableDef> tables_;
    std::vector<std::string> warnings_;
    int64_t gridCells_ = 0;  // row and cell slots of every sheet, against the host's limit
    uint64_t version_ = 1;
    mutable WatcherSlot lookupIndexes_;  // built by the first lookups, from const evaluation
};

std::string upperAscii(std::string_view s);

}  // namespace quorix::sheet
