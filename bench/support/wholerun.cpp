#include "bench/support/wholerun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "bench/support/benchsetup.h"

extern char** environ;

namespace quorix::bench {

namespace fs = std::filesystem;

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double threadCpuSeconds() {
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

pid_t spawnQuiet(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void fail(const std::string& program, const std::string& what) {
    std::cerr << program << ": " << what << "\n";
    std::exit(1);
}

WholeRun::WholeRun(std::string program_, const std::string& modelFile,
                   const std::function<void(const std::string&)>& writeModel, int formulaCells_)
    : program(std::move(program_)), formulaCells(formulaCells_) {
    quorixRun = fs::read_symlink("/proc/self/exe").parent_path() / "quorix-run";
    if (const char* base = std::getenv("QUORIX_BENCH_BASELINE")) baselineRun = fs::path(base) / "quorix-run";
    dir = makeScratchFolder(program);
    model = dir / modelFile;
    writeModel(model.string());
    fs::create_directory(dir / "data");
    iterations = benchIterations(20000);
}

WholeRun::~WholeRun() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

Timing WholeRun::run(long n, const std::vector<std::string>& extra, const fs::path& exe) const {
    std::vector<std::string> args {exe.empty() ? quorixRun.string() : exe.string(),
                                   model.string(), "-n", std::to_string(n), "-q", "--seed", "1",
                                   "--data-dir", (dir / "data").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawnQuiet(args);
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(program, args[0] + " " + args[1] + " -n " + std::to_string(n) + " failed");
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds(usage)};
}

}  // namespace quorix::bench
