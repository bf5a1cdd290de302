#pragma once
// The ratio benchmark of a workbook and its hand-written twin (CohortRatio,
// RealisticRatio): quorix-run for run.iterations iterations against the
// twin for as many, in one process each, with the counters of
// docs/performance.md.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "bench/support/handmodel.h"
#include "bench/support/wholerun.h"

namespace quorix::bench {

// n iterations of a Model built from args, drawing from seed 1, by the wall
// clock and this thread's processor time (building it not counted).
template <class Model, class... Args>
Timing timeHandWritten(long n, const Args&... args) {
    seedGenerator(1);
    Model model(args...);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds();
    for (long i = 0; i < n; ++i) {
        decltype(auto) out = model.iterate();  // no copy of outputs the model keeps
        benchmark::DoNotOptimize(out);
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadCpuSeconds() - cpu};
}

// Each benchmark iteration times quorix-run, the twin (handWritten(n)), a
// run of one iteration and QUORIX_BENCH_BASELINE's quorix-run when given,
// and sets the counters quorix_its, hand_its, ratio, ratio_cpu, ns_per_cell,
// ns_per_cell_cpu, fixed_ms, cells, n and base_its, base_ratio,
// base_ratio_cpu.
void ratioBenchmark(benchmark::State& state, const WholeRun& run, const std::function<Timing(long)>& handWritten);

// The main of a model benchmark: `PROGRAM --check` runs check() alone and
// reports, anything else runs the benchmarks.
int benchmarkMain(int argc, char** argv, const char* program, const std::function<void()>& check);

}  // namespace quorix::bench
