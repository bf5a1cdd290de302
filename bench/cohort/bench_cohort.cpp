// The benchmark cohort model (cohortparams.h) run by quorix-run as a whole
// process (host start, workbook load, simulation, results) against the same
// model written by hand with the add-in's generator and variates.
//
// CohortRatio prints, from one run: quorix_its (iterations per second of
// quorix-run), hand_its (of the hand-written loop), ratio (hand ÷ quorix-run),
// ns_per_cell (quorix-run's time per iteration over the formula cells) and
// fixed_ms (a run of one iteration: the cost that does not grow with -n), by
// the wall clock; ratio_cpu and ns_per_cell_cpu are the same by processor
// time (quorix-run, its host and the hand-written loop), steadier on a busy
// machine. QUORIX_BENCH_ITERATIONS sets -n of the timed runs (default 20000).
// Before timing, the first iterations of quorix-run (its outputs.csv) are
// checked against the hand-written model drawing from the same seed;
// `bench-cohort --check` makes that check alone.
//
// QUORIX_BENCH_BASELINE=DIR times DIR/quorix-run (another build, say of the
// code before a change) in the same run: base_its, base_ratio, base_ratio_cpu.
//
// With QUORIX_BENCH_SCALE=1, CohortScale/ITERATIONS/OUTPUTS/CYCLES also runs
// the model with 6 and 100 outputs for 10^3 to 10^6 iterations, and with 10
// to 320 cycles (about 160 to 4200 formula cells) for 10^5 iterations,
// starting the host itself so that the peak memory of each process is known:
// cpu_ns_per_cell (the processor time over iterations and formula cells), run_its
// (iterations per second of the run, the host started beforehand),
// cpu_us_per_it (processor time of both processes, loading included, per
// iteration), host_mb and run_mb (peak resident memory of quorix-host and
// quorix-run).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/cohort/cohortworkbook.h"
#include "bench/cohort/handwritten.h"
#include "bench/support/ratiobench.h"
#include "bench/support/samemodel.h"
#include "platform/uniquefd.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quorix::bench::cohort;
using quorix::bench::cpuSeconds;
using quorix::bench::spawnQuiet;
using quorix::bench::Timing;
using Clock = std::chrono::steady_clock;

struct Setup : quorix::bench::WholeRun {
    std::map<std::pair<int, int>, fs::path> models;  // by outputs and cycles

    Setup()
        : WholeRun("bench-cohort", "cohort.xlsx", [](const std::string& path) { writeCohortWorkbook(path); },
                   cohortFormulaCells()) {}
};

Setup& setup() {
    static Setup s;
    return s;
}

const fs::path& modelOfShape(const CohortShape& shape) {
    Setup& s = setup();
    auto [it, made] = s.models.try_emplace(
        {shape.outputs, shape.cycles},
        s.dir / ("cohort-" + std::to_string(shape.outputs) + "-" + std::to_string(shape.cycles) + ".xlsx"));
    if (made) writeCohortWorkbook(it->second.string(), shape);
    return it->second;
}

std::vector<std::string> outputNames() { return {kOutputs.begin(), kOutputs.end()}; }

// quorix-run's first iterations against the hand-written model's: the two
// must be the same model drawing the same numbers.
void checkSameModel() { quorix::bench::checkSameModel<HandWrittenModel>(setup(), outputNames()); }

void CohortRatio(benchmark::State& state) {
    checkSameModel();
    quorix::bench::ratioBenchmark(state, setup(),
                                  [](long n) { return quorix::bench::timeHandWritten<HandWrittenModel>(n); });
}

[[noreturn]] void fail(const std::string& what) { quorix::bench::fail("bench-cohort", what); }

struct Process {
    pid_t pid = 0;
    rusage usage {};
    int status = 0;
    void wait() {
        if (wait4(pid, &status, 0, &usage) != pid) fail("lost a child process");
    }
};

// quorix-host on model, started as quorix-run starts it; its socket path.
Process startHost(const fs::path& model, std::string& socketPath) {
    Setup& s = setup();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) fail("cannot make a pipe");
    quorix::platform::UniqueFd readEnd(out[0]), writeEnd(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env {"QUORIX_SEED=1"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QUORIX_SEED=", 12) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = (s.quorixRun.parent_path() / "quorix-host").string(), file = model.string();
    char* argv[] = {exe.data(), file.data(), nullptr};
    Process host;
    const int rc = posix_spawn(&host.pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (rc != 0) fail("cannot start " + exe);
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos) {
        const ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
        if (n <= 0) fail(exe + " did not start serving");
        text.append(buffer, static_cast<std::size_t>(n));
    }
    readEnd.reset();  // the host writes nothing more to standard output before it ends
    const auto on = text.find(" on ");
    if (text.find("serving") == std::string::npos || on == std::string::npos) fail(exe + " said: " + text);
    socketPath = text.substr(on + 4, text.find('\n') - on - 4);
    return host;
}

void CohortScale(benchmark::State& state) {
    Setup& s = setup();
    const long n = state.range(0);
    const CohortShape shape {static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    const fs::path& model = modelOfShape(shape);
    double runSeconds = 0, cpuSeconds_ = 0, hostPeak = 0, runPeak = 0;
    for (auto _ : state) {
        std::string socketPath;
        Process host = startHost(model, socketPath);
        std::vector<std::string> args {s.quorixRun.string(), "--socket", socketPath, "-n", std::to_string(n), "-q",
                                       "--data-dir", (s.dir / "data").string()};
        Process run;
        const auto start = Clock::now();
        run.pid = spawnQuiet(args);
        if (run.pid < 0) fail("cannot start quorix-run");
        run.wait();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        kill(host.pid, SIGTERM);
        host.wait();
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
            fail("quorix-run --socket " + socketPath + " -n " + std::to_string(n) + " failed");
        state.SetIterationTime(seconds);
        runSeconds += seconds;
        cpuSeconds_ += cpuSeconds(host.usage) + cpuSeconds(run.usage);
        hostPeak = std::max(hostPeak, static_cast<double>(host.usage.ru_maxrss) / 1024);
        runPeak = std::max(runPeak, static_cast<double>(run.usage.ru_maxrss) / 1024);
    }
    state.counters["run_its"] = static_cast<double>(n) * static_cast<double>(state.iterations()) / runSeconds;
    state.counters["cpu_us_per_it"] = cpuSeconds_ / (static_cast<double>(n) * static_cast<double>(state.iterations())) * 1e6;
    state.counters["cpu_ns_per_cell"] =
        cpuSeconds_ / (static_cast<double>(n) * static_cast<double>(state.iterations())) /
        cohortFormulaCells(shape) * 1e9;
    state.counters["host_mb"] = hostPeak;
    state.counters["run_mb"] = runPeak;
}

// Opt-in: the largest runs take minutes.
[[maybe_unused]] const bool scaleRegistered = [] {
    const char* scale = std::getenv("QUORIX_BENCH_SCALE");
    if (scale == nullptr || std::strcmp(scale, "1") != 0) return false;
    auto* b = benchmark::RegisterBenchmark("CohortScale", CohortScale);
    for (long outputs : {6L, 100L})
        for (long n : {1'000L, 10'000L, 100'000L, 1'000'000L}) b->Args({n, outputs, kCycles});
    for (long cycles : {10L, 20L, 80L, 160L, 320L}) b->Args({100'000L, 6L, cycles});
    b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    return true;
}();

void HandWritten(benchmark::State& state) {
    quorix::bench::seedGenerator(1);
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

int main(int argc, char** argv) { return quorix::bench::benchmarkMain(argc, argv, "bench-cohort", checkSameModel); }
