// One full recalculation of 1000 formula cells, each calling the test
// add-in (quorix-testaddin.so, beside this program) or the equivalent
// built-in. items_per_second counts formula cells, so the two figures read
// the cost of an add-in call against a built-in call; builtin_number is the
// cost of a cell around a call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/paths.h"
#include "sheethost/addins/enginehost.h"
#include "sheethost/calc/engine.h"

namespace {

using quorix::sheet::Value;

constexpr int cells = 1000;

struct Sheet {
    quorix::sheet::Workbook wb;
    std::unique_ptr<quorix::sheet::Engine> engine;
    std::unique_ptr<quorix::sheethost::addins::EngineHost> host;

    explicit Sheet(const char* pattern) {
        wb.addSheet("Sheet1");
        for (int r = 0; r < 10; ++r) wb.setValue({0, r, 0}, Value::number(r + 1));
        for (int r = 0; r < cells; ++r) wb.setFormula({0, r, 1}, pattern);
        engine = std::make_unique<quorix::sheet::Engine>(wb);
        host = std::make_unique<quorix::sheethost::addins::EngineHost>(*engine);
        host->loadAddin(quorix::platform::moduleDir(nullptr) + "/quorix-testaddin.so");
        engine->calculateFull();
    }
};

void recalc(benchmark::State& state, const char* pattern) {
    Sheet sheet(pattern);
    for (auto _ : state) sheet.engine->calculateFull();
    state.SetItemsProcessed(state.iterations() * cells);
}

}  // namespace

BENCHMARK_CAPTURE(recalc, addin_number, "TaAdd($A$1,$A$2)");
BENCHMARK_CAPTURE(recalc, builtin_number, "SUM($A$1,$A$2)");
// The shapes of a distribution function with constant parameters (as
// QxNormal(0,1)) and of an output function with a constant name (as
// QxOutput("Total cost",A1)). A built-in with constant arguments is no
// comparison: its cell is folded to a constant once.
BENCHMARK_CAPTURE(recalc, addin_constant_numbers, "TaAdd(0,1)");
BENCHMARK_CAPTURE(recalc, addin_named_value, "TaNamed(\"Total cost\",$A$1)");
BENCHMARK_CAPTURE(recalc, addin_range_to_value, "TaSumQ($A$1:$A$10)");
BENCHMARK_CAPTURE(recalc, addin_range_to_array, "TaKSum($A$1:$A$10)");
BENCHMARK_CAPTURE(recalc, builtin_range, "SUM($A$1:$A$10)");
