// One simulation on one worker (quorix-run --jobs 1) against the same on two
// MPI ranks (mpirun -n 2 quorix-run --mpi), each a whole process from start
// to results, alternately, with the same seed. MpiSpeedUp prints speedup =
// one worker's wall time ÷ two ranks', both in seconds, and cpu_ratio = the
// processor time of the two ranks with their hosts and mpirun ÷ one
// worker's with its host: what running on two ranks costs in all. On a
// machine busy with other work the wall times mean little (two ranks then
// also get a larger share of it); cpu_ratio holds.
//
// The model: QUORIX_BENCH_MODEL, else the benchmark cohort model (when
// bench/cohort is built). QUORIX_BENCH_ITERATIONS sets -n (default 20000).
// mpirun runs as root only with OMPI_ALLOW_RUN_AS_ROOT=1 and
// OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 set.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#ifdef QUORIX_BENCH_COHORT
#include "bench/cohort/cohortworkbook.h"
#endif
#include "bench/support/benchsetup.h"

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
        dir = quorix::bench::makeScratchFolder("quorix-bench-mpi");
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
        iterations = quorix::bench::benchIterations(20000);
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

struct Timing {
    double wall = 0, cpu = 0;  // seconds
};

// One command through the shell, with the processor time of everything it
// started and waited for; ends the program when it fails.
Timing timed(const std::string& command) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench-mpi: failed: " << command << "\n";
        std::exit(1);
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return {std::chrono::duration<double>(Clock::now() - start).count(), cpu};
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
    Timing oneTotal, twoTotal;
    for (auto _ : state) {
        const Timing a = timed(one);
        const Timing b = timed(two);
        oneTotal.wall += a.wall, oneTotal.cpu += a.cpu;
        twoTotal.wall += b.wall, twoTotal.cpu += b.cpu;
        state.SetIterationTime(a.wall + b.wall);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["one_worker_s"] = oneTotal.wall / runs;
    state.counters["mpi2_s"] = twoTotal.wall / runs;
    state.counters["speedup"] = oneTotal.wall / twoTotal.wall;
    state.counters["cpu_ratio"] = twoTotal.cpu / oneTotal.cpu;
    state.counters["n"] = static_cast<double>(s.iterations);
}

BENCHMARK(MpiSpeedUp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
