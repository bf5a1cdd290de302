#include "tests/hardening/bounded_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/captured_run.h"

namespace quorix::testing {

BoundedRun runBounded(const std::vector<std::string>& argv, const std::string& workDir) {
    const std::string out = workDir + "/bounded.out", err = workDir + "/bounded.err";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit cpu {kCpuSeconds, kCpuSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
#if defined(__SANITIZE_ADDRESS__)
        const char* old = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(old ? old : "") + (old && *old ? ":" : "") +
                                    "hard_rss_limit_mb=" + std::to_string(kMemoryMb) + ":allocator_may_return_null=1";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
#else
        const rlimit memory {rlim_t(kMemoryMb) << 20, rlim_t(kMemoryMb) << 20};
        setrlimit(RLIMIT_AS, &memory);
#endif
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    BoundedRun r;
    if (pid < 0) return r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kCpuSeconds);
    int status = 0;
    rusage usage {};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.maxRssMb = usage.ru_maxrss / 1024;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

}  // namespace quorix::testing
