// Recalculation of the benchmark cohort model (bench/cohort) in the engine
// alone, on the general evaluator, the interpreted numeric form of formulas
// and its machine code, in one run: counters ns_per_cell (processor time)
// and, for the numeric form, speedup (general time per recalculation / its
// time). The add-in's random functions are stand-ins
// that return a fresh value per call, as draws would, so every formula runs
// each time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/cohort/cohortworkbook.h"
#include "sheethost/calc/engine.h"
#include "sheethost/io/load.h"

namespace quorix::sheet {
namespace {

struct CohortEngine {
    Workbook wb;
    std::unique_ptr<Engine> engine;
    uint64_t calls = 0;
    int formulas = 0;

    CohortEngine(bool fast, bool native) {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("quorix-bench-cohort-" + std::to_string(getpid()) + ".xlsx")).string();
        bench::cohort::writeCohortWorkbook(path);
        wb = loadWorkbook(path);
        std::filesystem::remove(path);
        engine = std::make_unique<Engine>(wb);
        engine->setFastPath(fast);
        engine->setNativeCode(native);
        engine->prepare();
        for (int32_t i = 0; i < engine->externals().size(); ++i) {
            if (engine->externals().slot(i).bound) continue;
            ExternalFunction f;
            f.name = engine->externals().slot(i).name;
            bool output = f.name == "QXOUTPUT";
            f.hook = [this, output](ExternalCall& call) -> Value {
                if (output) return call.args.size() > 1 ? call.args[1] : Value::number(0);
                // A draw near the first parameter's share: a beta mean, a lognormal or gamma scale.
                double a = call.args.size() > 0 && call.args[0].isNumber() ? call.args[0].num() : 1;
                double b = call.args.size() > 1 && call.args[1].isNumber() ? call.args[1].num() : 1;
                double u = double((++calls * 2654435761u) % 1000) / 1000.0;
                return Value::number(a / (a + b) * (0.9 + 0.2 * u));
            };
            engine->registerFunction(std::move(f));
        }
        formulas = int(engine->evaluationOrder().size());
        engine->calculateFull();
    }
};

double generalSecondsPerRecalc = 0;

// Processor time: the machine may be shared, and the model runs on one thread.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void runCohort(benchmark::State& state, bool fast, bool native) {
    CohortEngine model(fast, native);
    int64_t recalcs = 0;
    double start = cpuSeconds();
    for (auto _ : state) {
        model.engine->calculateFull();
        ++recalcs;
    }
    double seconds = cpuSeconds() - start;
    double perRecalc = seconds / double(recalcs);
    state.counters["ns_per_cell"] = perRecalc * 1e9 / model.formulas;
    state.counters["formulas"] = model.formulas;
    if (!fast) generalSecondsPerRecalc = perRecalc;
    else if (generalSecondsPerRecalc > 0) state.counters["speedup"] = generalSecondsPerRecalc / perRecalc;
    state.SetItemsProcessed(recalcs);
}

void BM_CohortRecalcGeneral(benchmark::State& s) { runCohort(s, false, false); }
void BM_CohortRecalcInterpreted(benchmark::State& s) { runCohort(s, true, false); }
void BM_CohortRecalcNative(benchmark::State& s) { runCohort(s, true, true); }

// The general path first, so the others can state their speedup.
BENCHMARK(BM_CohortRecalcGeneral)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CohortRecalcInterpreted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CohortRecalcNative)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorix::sheet
