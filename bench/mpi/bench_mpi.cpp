// One simulation on one worker (quorix-run --jobs 1) against the same on two
// MPI ranks (mpirun -n 2 quorix-run --mpi), each a whole process from start
// to results, alternately, with the same seed. MpiSpeedUp prints speedup =
// one worker's wall time ÷ two ranks', and both in seconds.
//
// The model: QUORIX_BENCH_MODEL, else the benchmark cohort model (when
// bench/cohort is built). QUORIX_BENCH_ITERATIONS sets -n (default 20000).
// mpirun runs as root only with OMPI_ALLOW_RUN_AS_ROOT=1 and
// OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 set.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#ifdef QUORIX_BENCH_COHORT
#include "bench/cohort/cohortworkbook.h"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Setup {
    fs::path bin;
    fs::path dir;
    fs::path model;
    long iterations = 20000;

    Setup() {
        bin = fs::read_symlink("/proc/self/exe").parent_path();
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr ? tmp : "/tmp") + "/quorix-bench-mpi-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        dir = templ;
        if (const char* m = std::getenv("QUORIX_BENCH_MODEL"); m != nullptr && *m != '\0') {
            model = fs::absolute(m);
        } else {
#ifdef QUORIX_BENCH_COHORT
            model = dir / "cohort.xlsx";
            quorix::bench::cohort::writeCohortWorkbook(model.string());
#else
            std::cerr << "bench-mpi: set QUORIX_BENCH_MODEL to the workbook to run\n";
            std::exit(2);
#endif
        }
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

// Wall seconds of one command; ends the program when it fails.
double timed(const std::string& command) {
    const auto start = Clock::now();
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench-mpi: failed: " << command << "\n";
        std::exit(1);
    }
    return seconds;
}

std::string runArgs(const Setup& s, const char* data) {
    fs::create_directories(s.dir / data);
    return " '" + s.model.string() + "' -n " + std::to_string(s.iterations) + " -q --seed 1 --data-dir '" +
           (s.dir / data).string() + "'";
}

void MpiSpeedUp(benchmark::State& state) {
    Setup& s = setup();
    const std::string quorixRun = "'" + (s.bin / "quorix-run").string() + "'";
    const std::string one = quorixRun + runArgs(s, "one") + " --jobs 1";
    const std::string two = std::string(QUORIX_MPIEXEC) + " -n 2 " + quorixRun + runArgs(s, "two") + " --mpi";
    double oneWall = 0, twoWall = 0;
    for (auto _ : state) {
        const double a = timed(one);
        const double b = timed(two);
        oneWall += a;
        twoWall += b;
        state.SetIterationTime(a + b);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["one_worker_s"] = oneWall / runs;
    state.counters["mpi2_s"] = twoWall / runs;
    state.counters["speedup"] = oneWall / twoWall;
    state.counters["n"] = static_cast<double>(s.iterations);
}

BENCHMARK(MpiSpeedUp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
