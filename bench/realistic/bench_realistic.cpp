// The realistic benchmark model (realisticparams.h) run by quorix-run as a
// whole process (host start, workbook load, simulation, results) against the
// same model written by hand with the add-in's generator and variates.
//
// RealisticRatio prints the counters of CohortRatio (bench/cohort): quorix_its,
// hand_its, ratio (quorix-run's time ÷ the hand-written loop's), ns_per_cell
// and fixed_ms by the wall clock, ratio_cpu and ns_per_cell_cpu by processor
// time. QUORIX_BENCH_ITERATIONS sets -n of the timed runs (default 20000);
// QUORIX_BENCH_BASELINE=DIR also times DIR/quorix-run (base_its, base_ratio,
// base_ratio_cpu). Before timing, quorix-run's first iterations are checked
// against the hand-written model drawing from the same seed;
// `bench-realistic --check` makes that check alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/realistic/handwritten.h"
#include "bench/realistic/realisticworkbook.h"
#include "bench/support/ratiobench.h"
#include "bench/support/samemodel.h"

namespace {

using namespace quorix::bench::realistic;

quorix::bench::WholeRun& setup() {
    static quorix::bench::WholeRun run("bench-realistic", "realistic.xlsx",
                                       [](const std::string& path) { writeRealisticWorkbook(path); },
                                       realisticFormulaCells());
    return run;
}

void checkSameModel() { quorix::bench::checkSameModel<HandWrittenModel>(setup(), outputNames(Shape {}.strategies)); }

void RealisticRatio(benchmark::State& state) {
    checkSameModel();
    quorix::bench::ratioBenchmark(state, setup(),
                                  [](long n) { return quorix::bench::timeHandWritten<HandWrittenModel>(n); });
}

void RealisticHandWritten(benchmark::State& state) {
    quorix::bench::seedGenerator(1);
    HandWrittenModel model;
    for (auto _ : state) benchmark::DoNotOptimize(model.iterate());
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(RealisticRatio)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RealisticHandWritten)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    return quorix::bench::benchmarkMain(argc, argv, "bench-realistic", checkSameModel);
}
