#include "bench/support/ratiobench.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "bench/support/benchsetup.h"
#include "bench/support/samemodel.h"

namespace quorix::bench {

void ratioBenchmark(benchmark::State& state, const WholeRun& run, const std::function<Timing(long)>& handWritten) {
    Timing quorix, hand, fixed, baseline;
    for (auto _ : state) {
        const Timing q = run.run(run.iterations);
        const Timing h = handWritten(run.iterations);
        const Timing f = run.run(1);
        if (!run.baselineRun.empty()) {
            const Timing b = run.run(run.iterations, {}, run.baselineRun);
            baseline.wall += b.wall, baseline.cpu += b.cpu;
        }
        quorix.wall += q.wall, quorix.cpu += q.cpu;
        hand.wall += h.wall, hand.cpu += h.cpu;
        fixed.wall += f.wall, fixed.cpu += f.cpu;
        state.SetIterationTime(q.wall + h.wall);
    }
    const double runs = static_cast<double>(state.iterations());
    const double total = runs * static_cast<double>(run.iterations);
    state.counters["quorix_its"] = total / quorix.wall;
    state.counters["hand_its"] = total / hand.wall;
    state.counters["ratio"] = quorix.wall / hand.wall;
    state.counters["ratio_cpu"] = quorix.cpu / hand.cpu;
    state.counters["ns_per_cell"] = quorix.wall / total / run.formulaCells * 1e9;
    state.counters["ns_per_cell_cpu"] = quorix.cpu / total / run.formulaCells * 1e9;
    state.counters["fixed_ms"] = fixed.wall / runs * 1e3;
    state.counters["cells"] = run.formulaCells;
    state.counters["n"] = static_cast<double>(run.iterations);
    if (!run.baselineRun.empty()) {
        state.counters["base_its"] = total / baseline.wall;
        state.counters["base_ratio"] = baseline.wall / hand.wall;
        state.counters["base_ratio_cpu"] = baseline.cpu / hand.cpu;
    }
}

int benchmarkMain(int argc, char** argv, const char* program, const std::function<void()>& check) {
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
        // As a test: the runs use folders of their own, never the user's.
        // Static, so that a failed check (which exits) removes them too.
        static const struct OwnFolders {
            std::filesystem::path path;
            ~OwnFolders() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } own {makeScratchFolder(std::string(program) + "-check")};
        for (const char* folder : {"runtime", "documents"}) std::filesystem::create_directory(own.path / folder);
        std::filesystem::permissions(own.path / "runtime", std::filesystem::perms::owner_all);
        setenv("QUORIX_RUNTIME_DIR", (own.path / "runtime").c_str(), 1);
        setenv("QUORIX_DOCUMENTS", (own.path / "documents").c_str(), 1);
        check();
        std::cout << program << ": quorix-run and the hand-written model agree over the first " << kCheckIterations
                  << " iterations\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quorix::bench
