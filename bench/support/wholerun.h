#pragma once
// A benchmark workbook run by quorix-run as a whole process (host start,
// workbook load, simulation, results), timed by the wall clock and by the
// processor time of quorix-run and the host it starts.
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorix::bench {

struct Timing {
    double wall = 0, cpu = 0;  // seconds
};

double cpuSeconds(const rusage& usage);
double threadCpuSeconds();

// Starts args[0] with args, its standard output and error discarded; its
// process id, or -1 when it cannot be started.
pid_t spawnQuiet(std::vector<std::string> args);

// Writes "PROGRAM: WHAT" to standard error and ends the program with 1.
[[noreturn]] void fail(const std::string& program, const std::string& what);

// A benchmark's workbook in a scratch folder of its own (removed at the
// end), run by the quorix-run beside the benchmark program.
struct WholeRun {
    std::string program;  // the benchmark program's name, for its messages
    std::filesystem::path quorixRun;
    std::filesystem::path baselineRun;  // QUORIX_BENCH_BASELINE's quorix-run, or empty
    std::filesystem::path dir;
    std::filesystem::path model;
    long iterations = 0;  // of the timed runs: QUORIX_BENCH_ITERATIONS, else 20000
    int formulaCells = 0;

    // writeModel writes the workbook to the path it is given.
    WholeRun(std::string program, const std::string& modelFile,
             const std::function<void(const std::string&)>& writeModel, int formulaCells);
    ~WholeRun();
    WholeRun(const WholeRun&) = delete;
    WholeRun& operator=(const WholeRun&) = delete;

    // `quorix-run MODEL -n N -q --seed 1` with the extra arguments after, by
    // `exe` when given (another build's quorix-run). Ends the program
    // when the run fails.
    Timing run(long n, const std::vector<std::string>& extra = {}, const std::filesystem::path& exe = {}) const;
};

}  // namespace quorix::bench
