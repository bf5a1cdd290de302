#include "sheethost/cli/commands.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "sheethost/calc/engine.h"
#include "sheethost/calc/native/nativecode.h"
#include "sheethost/cli/value_text.h"
#include "sheethost/functions/reference.h"
#include "sheethost/io/load.h"
#include "sheethost/model/limits.h"
#include "shared/io/utf8.h"

namespace quorix::sheet::cli {

namespace {

struct Cell {
    std::string address;
    Value value;
};

// Every stored cell of every sheet, or the cells of the ranges asked for.
std::vector<Cell> collect(const Workbook& wb, const std::vector<std::string>& ranges) {
    std::vector<Cell> out;
    auto qualified = [&](int32_t sheet, int32_t r, int32_t c) { return wb.sheet(sheet).name + "!" + cellName(r, c); };
    if (ranges.empty()) {
        for (int32_t s = 0; s < wb.sheetCount(); ++s) {
            const Sheet& sh = wb.sheet(s);
            for (int32_t r = 0; r < sh.usedRows(); ++r)
                for (int32_t c = 0; c < int32_t(sh.rows[size_t(r)].size()); ++c) {
                    int32_t id = sh.cellId(r, c);
                    if (id >= 0 && !wb.valueById(id).isEmpty()) out.push_back({qualified(s, r, c), wb.valueById(id)});
                }
        }
        return out;
    }
    for (const auto& text : ranges) {
        auto r = parseRangeText(text);
        if (!r) throw std::runtime_error("not a cell or range: '" + text + "'");
        int32_t sheet = r->sheet.empty() ? 0 : wb.findSheet(r->sheet);
        if (sheet < 0) throw std::runtime_error("no sheet named '" + r->sheet + "'");
        const int64_t cells = int64_t(r->r2 - r->r1 + 1) * (r->c2 - r->c1 + 1);
        if (cells + int64_t(out.size()) > hostLimits().rangeCells)
            overLimit("the cells asked for", cells + int64_t(out.size()), hostLimits().rangeCells, "cells", "--max-range-cells");
        for (int32_t row = r->r1; row <= r->r2; ++row)
            for (int32_t c = r->c1; c <= r->c2; ++c) out.push_back({qualified(sheet, row, c), wb.value({sheet, row, c})});
    }
    return out;
}

int evalCommand(const std::string& file, const std::vector<std::string>& ranges, bool json, const EngineSetup& setup) {
    Workbook wb;
    try {
        wb = loadWorkbook(file);
    } catch (const LoadError& e) {
        std::cerr << "quorix-host: " << e.what() << "\n";
        return 2;
    }
    Engine engine(wb);
    engine.setNativeCode(native::wantedByEnvironment());
    const std::shared_ptr<void> prepared = setup ? setup(engine) : nullptr;
    for (const auto& w : wb.warnings()) std::cerr << "warning: " << w << "\n";
    engine.calculateFull();
    // After the recalculation: it adds what only evaluating shows (arrays cut to their range).
    for (const auto& p : engine.problems()) std::cerr << "warning: " << p << "\n";
    std::vector<Cell> cells;
    try {
        cells = collect(wb, ranges);
    } catch (const std::exception& e) {
        std::cerr << "quorix-host: " << e.what() << "\n";
        return 2;
    }
    if (json) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& c : cells) out[c.address] = toJson(c.value);
        std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        for (const auto& c : cells)
            std::cout << shared::toValidUtf8(c.address) << "\t" << shared::toValidUtf8(displayText(c.value)) << "\n";
    }
    return 0;
}

}  // namespace

int run(int argc, char** argv, const EngineSetup& setup) {
    CLI::App app{"quorix-host: the spreadsheet host"};
    app.require_subcommand(1);
    auto* eval = app.add_subcommand("eval", "load FILE, recalculate it and print cell values");
    std::string file;
    std::vector<std::string> ranges;
    bool json = false;
    eval->add_option("FILE", file, "xlsx, ods or csv file")->required();
    eval->add_option("RANGE", ranges, "cells to print, e.g. A1, Sheet2!B2:C5 (default: every non-empty cell)");
    eval->add_flag("--json", json, "print a JSON object of address -> value");
    auto* functions = app.add_subcommand("functions", "print the reference of built-in functions (docs/functions.md) as Markdown");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A bad command line is exit code 2, whatever CLI11 numbers it.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (eval->parsed()) return evalCommand(file, ranges, json, setup);
    if (functions->parsed()) {
        std::cout << functionReferenceMarkdown();
        return 0;
    }
    return 1;
}

}  // namespace quorix::sheet::cli
