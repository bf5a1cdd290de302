// The benchmark cohort model (cohortparams.h) run by quorix-run as a whole
// process (host start, workbook load, simulation, results) against the same
// model written by hand with the add-in's generator and variates.
//
// CohortRatio prints, from one run: quorix_its (iterations per second of
// quorix-run), hand_its (of the hand-written loop), ratio (hand ÷ quorix-run),
// ns_per_cell (quorix-run's time per iteration over the formula cells) and
// fixed_ms (a run of one iteration: the cost that does not grow with -n).
// QUORIX_BENCH_ITERATIONS sets -n of the timed runs (default 20000).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/cohort/cohortworkbook.h"
#include "bench/cohort/handwritten.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quorix::bench::cohort;
using Clock = std::chrono::steady_clock;

struct Setup {
    fs::path quorixRun;
    fs::path dir;
    fs::path model;
    int formulaCells = 0;
    long iterations = 20000;

    Setup() {
        quorixRun = fs::read_symlink("/proc/self/exe").parent_path() / "quorix-run";
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr ? tmp : "/tmp") + "/quorix-bench-cohort-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        dir = templ;
        model = dir / "cohort.xlsx";
        writeCohortWorkbook(model.string());
        fs::create_directory(dir / "data");
        formulaCells = cohortFormulaCells();
        if (const char* n = std::getenv("QUORIX_BENCH_ITERATIONS")) iterations = std::strtol(n, nullptr, 10);
        if (iterations < 1) iterations = 20000;
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Seconds of one quorix-run of n iterations; aborts the benchmark when the run fails.
double timeQuorixRun(long n) {
    Setup& s = setup();
    const std::string count = std::to_string(n), dataDir = (s.dir / "data").string();
    const std::string exe = s.quorixRun.string(), model = s.model.string();
    std::vector<const char*> argv {exe.c_str(), model.c_str(), "-n", count.c_str(), "-q", "--seed", "1",
                                   "--data-dir", dataDir.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench-cohort: " << exe << " " << model << " -n " << n << " failed\n";
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of n iterations of the hand-written model.
double timeHandWritten(long n) {
    seedGenerator(1);
    HandWrittenModel model;
    const auto start = Clock::now();
    for (long i = 0; i < n; ++i) {
        Outputs out = model.iterate();
        benchmark::DoNotOptimize(out);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void CohortRatio(benchmark::State& state) {
    Setup& s = setup();
    double quorixSeconds = 0, handSeconds = 0, fixedSeconds = 0;
    for (auto _ : state) {
        const double q = timeQuorixRun(s.iterations);
        const double h = timeHandWritten(s.iterations);
        fixedSeconds += timeQuorixRun(1);
        quorixSeconds += q;
        handSeconds += h;
        state.SetIterationTime(q + h);
    }
    const double runs = static_cast<double>(state.iterations());
    const double total = runs * static_cast<double>(s.iterations);
    state.counters["quorix_its"] = total / quorixSeconds;
    state.counters["hand_its"] = total / handSeconds;
    state.counters["ratio"] = quorixSeconds / handSeconds;
    state.counters["ns_per_cell"] = quorixSeconds / total / s.formulaCells * 1e9;
    state.counters["fixed_ms"] = fixedSeconds / runs * 1e3;
    state.counters["cells"] = s.formulaCells;
    state.counters["n"] = static_cast<double>(s.iterations);
}

void HandWritten(benchmark::State& state) {
    seedGenerator(1);
    HandWrittenModel model;
    for (auto _ : state) {
        Outputs out = model.iterate();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(CohortRatio)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(HandWritten)->Unit(benchmark::kNanosecond);

}  // namespace
