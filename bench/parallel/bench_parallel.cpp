// The speed-up of a parallel run: the whole quorix-run process (hosts
// started, one run of the cohort model, blocks merged, hosts closed) with
// --jobs 1 (the baseline) and --jobs 2, and the coordinator's merge of block
// results on its own. After the measurements the program projects the run
// time to 8, 64 and 512 workers and says where the coordinator, which merges
// blocks one at a time, becomes the bottleneck.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>
#include <string>

#include "controller/parallel/blockmerge.h"
#include "controller/parallel/filebytes.h"
#include "shared/io/bytes.h"

namespace {

using namespace quorix::parallel;

constexpr int kIterations = 50000;
std::map<std::string, double> seconds;  // what the projection uses

std::string programDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

double childrenCpu() {
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

// The wall time of one whole run; `cpu` gets the processor time of
// quorix-run and its hosts (on a busy machine the wall time depends on the
// others' load, the processor time hardly).
double wholeRun(int jobs, int iterations, double& cpu) {
    const std::string command = "'" + programDir() + "/quorix-run' '" QUORIX_SOURCE_DIR
                                "/examples/health-economic.xlsx' -q --seed 1 -n " +
                                std::to_string(iterations) + " --jobs " + std::to_string(jobs) + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = childrenCpu();
    const int status = std::system(command.c_str());
    cpu = childrenCpu() - cpuBefore;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("quorix-run failed: " + command);
    return elapsed;
}

void WholeRun(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0)), iterations = static_cast<int>(state.range(1));
    double total = 0, totalCpu = 0;
    for (auto _ : state) {
        double cpu = 0;
        const double t = wholeRun(jobs, iterations, cpu);
        state.SetIterationTime(t);
        total += t;
        totalCpu += cpu;
    }
    const std::string key = "jobs" + std::to_string(jobs) + "-n" + std::to_string(iterations);
    seconds[key] = total / state.iterations();
    seconds[key + "-cpu"] = totalCpu / state.iterations();
    state.counters["cpu-s"] = totalCpu / state.iterations();
    state.counters["iterations/s"] = benchmark::Counter(static_cast<double>(iterations) * state.iterations(),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(WholeRun)
    ->Args({1, 1000})
    ->Args({1, kIterations})
    ->Args({2, kIterations})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One block's result file of `vars` variables of 1000 values.
Bytes blockFile(int vars) {
    Bytes b(8 + static_cast<std::size_t>(vars) * (quorix::shared::kNameCapacity + 1) + vars * 1000 * 8, 0);
    quorix::shared::putI32(b.data(), vars);
    quorix::shared::putI32(b.data() + 4, 1000);
    return b;
}

// 100 blocks of the cohort model's 7 outputs and 7 inputs.
std::vector<BlockResult> sampleBlocks() {
    std::vector<BlockResult> blocks(100);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].span = {0, static_cast<std::int32_t>(i), static_cast<std::int32_t>(i) * 1000, 1000};
        blocks[i].files[static_cast<std::size_t>(ExchangeFile::results)] = blockFile(7);
        blocks[i].files[static_cast<std::size_t>(ExchangeFile::inputs)] = blockFile(7);
        blocks[i].files[static_cast<std::size_t>(ExchangeFile::sensInputs)] = blockFile(0);
        Bytes run = blockFile(0);
        quorix::shared::putI32(run.data() + 4, 1);
        blocks[i].files[static_cast<std::size_t>(ExchangeFile::runResults)] = run;
        blocks[i].files[static_cast<std::size_t>(ExchangeFile::runSensInputs)] = run;
    }
    return blocks;
}

void MergeBlocks(benchmark::State& state) {
    const auto blocks = sampleBlocks();
    for (auto _ : state) benchmark::DoNotOptimize(mergeBlocks(blocks, 1));
}
BENCHMARK(MergeBlocks)->Unit(benchmark::kMillisecond);

void project() {
    const double startup = seconds["jobs1-n1000"];
    const double one = seconds["jobs1-n" + std::to_string(kIterations)];
    const double two = seconds["jobs2-n" + std::to_string(kIterations)];
    const double blocks = kIterations / 1000.0;
    // One worker's time per block, from processor time: on a busy machine
    // the wall time is the others' as much as ours.
    const double block = (seconds["jobs1-n" + std::to_string(kIterations) + "-cpu"] - seconds["jobs1-n1000-cpu"]) /
                         (blocks - 1);
    // The coordinator's own time per block: reading the block's files back
    // and merging them, both measured (the task's record and the socket's
    // round trip add a few microseconds).
    const double coordinator = seconds["merge-per-block"] + seconds["read-per-block"];
    std::printf("\nWhole process, one run of %d iterations: --jobs 1 %.2f s, --jobs 2 %.2f s: speed-up %.2f\n",
                kIterations, one, two, one / two);
    std::printf("Processor time of the whole run: --jobs 1 %.2f s, --jobs 2 %.2f s (the blocks' overhead)\n",
                seconds["jobs1-n" + std::to_string(kIterations) + "-cpu"],
                seconds["jobs2-n" + std::to_string(kIterations) + "-cpu"]);
    std::printf("Start-up and one block %.2f s; a block takes %.1f ms on a worker, the coordinator %.3f ms\n",
                startup, block * 1e3, coordinator * 1e3);
    const double limit = block / coordinator;
    std::printf("The coordinator is busy all the time from about %.0f workers on; beyond that more workers add nothing.\n",
                limit);
    std::printf("Projection for 10^7 iterations (10^4 blocks), hosts started in parallel:\n");
    for (const int n : {1, 2, 8, 64, 512}) {
        const double perBlock = std::max(block / n, coordinator);
        const double t = startup + 1e4 * perBlock;
        std::printf("  %4d workers: %8.1f s, speed-up %6.1f%s\n", n, t, (startup + 1e4 * block) / t,
                    block / n < coordinator ? " (coordinator-bound)" : "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The merge's time per block for the projection.
    {
        const auto blocks = sampleBlocks();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(mergeBlocks(blocks, 1));
        seconds["merge-per-block"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / (20 * 100);
    }
    // Reading a block's files back, as a worker's workspace does.
    {
        const std::string dir = std::filesystem::temp_directory_path() / ("bench-parallel-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const auto blocks = sampleBlocks();
        for (std::size_t f = 0; f < kExchangeFileCount; ++f)
            writeFileBytes(dir + "/" + std::to_string(f), blocks[0].files[f]);
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 200; ++k)
            for (std::size_t f = 0; f < kExchangeFileCount; ++f)
                benchmark::DoNotOptimize(readFileBytes(dir + "/" + std::to_string(f)));
        seconds["read-per-block"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 200;
        std::filesystem::remove_all(dir);
    }
    if (seconds.count("jobs2-n" + std::to_string(kIterations))) project();
    benchmark::Shutdown();
    return 0;
}
