#include "cli/hostprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>

extern char** environ;

namespace quorix::cli {

namespace {

constexpr const char* kStartPrefix = "quorix-host: serving ";

std::string exitDescription(int status) {
    if (WIFEXITED(status)) return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

}  // namespace

std::optional<std::string> socketFromStartLine(const std::string& line) {
    if (line.rfind(kStartPrefix, 0) != 0) return std::nullopt;
    const auto on = line.rfind(" on ");
    if (on == std::string::npos || on < std::strlen(kStartPrefix) - 1) return std::nullopt;
    std::string path = line.substr(on + 4);
    while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.pop_back();
    if (path.empty()) return std::nullopt;
    return path;
}

HostProcess::HostProcess(const HostLaunch& launch, std::ostream& log) : log_(log) {
    if (access(launch.program.c_str(), X_OK) != 0)
        throw EHostStart("Cannot start " + launch.program + ": " + std::strerror(errno));
    // A run's workbook stays as it was loaded: a save by another program
    // must not swap it between runs (and watching its folder costs the
    // host milliseconds to set up and to end).
    std::vector<std::string> args {launch.program, "--no-watch"};
    // The add-ins given replace the default one, as --addin is documented.
    if (!launch.addins.empty()) args.push_back("--no-default-addin");
    for (const auto& a : launch.addins) {
        args.push_back("--addin");
        args.push_back(a);
    }
    args.push_back(launch.workbook);
    std::vector<std::string> env;
    // Without --seed the host inherits whatever QUORIX_SEED the user set.
    const auto replaced = [&](const char* entry) {
        if (launch.seed && std::strncmp(entry, "QUORIX_SEED=", 12) == 0) return true;
        for (const auto& extra : launch.environment) {
            const auto eq = extra.find('=');
            if (eq != std::string::npos && std::strncmp(entry, extra.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    if (launch.seed) env.push_back("QUORIX_SEED=" + std::to_string(*launch.seed));
    for (const auto& extra : launch.environment) env.push_back(extra);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw EHostStart(std::string("Cannot make a pipe: ") + std::strerror(errno));
    platform::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw EHostStart(std::string("Cannot start quorix-host: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(writeEnd.get(), STDOUT_FILENO);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    writeEnd.reset();
    pid_ = pid;
    out_ = std::move(readEnd);
    // Readable once the host has ended (empty on kernels without pidfds).
    pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd_) fcntl(pidfd_.get(), F_SETFD, FD_CLOEXEC);
}

HostProcess::~HostProcess() {
    if (pid_ > 0) stop(std::chrono::milliseconds(0));
}

void HostProcess::waitForEndOrOutput(std::chrono::milliseconds span) {
    pollfd fds[2];
    nfds_t n = 0;
    if (pidfd_) fds[n++] = {pidfd_.get(), POLLIN, 0};
    if (out_) fds[n++] = {out_.get(), POLLIN, 0};
    // Without a pidfd, look again every 20 ms.
    if (!pidfd_) span = std::min(span, std::chrono::milliseconds(20));
    poll(fds, n, static_cast<int>(std::max<long long>(span.count(), 0)));
}

bool HostProcess::reap(bool wait) {
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t r;
    do r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        status_ = status;
        pid_ = -1;
        return true;
    }
    return false;
}

// Forwards what the host printed to the log, line by line.
void HostProcess::drain(bool untilEnd) {
    if (!out_) return;
    char buf[4096];
    for (;;) {
        pollfd p {out_.get(), POLLIN, 0};
        if (poll(&p, 1, untilEnd ? 200 : 0) <= 0) break;
        const ssize_t n = read(out_.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out_.reset();
            break;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
        for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
            log_ << pending_.substr(0, nl) << '\n';
            pending_.erase(0, nl + 1);
        }
    }
    if (!out_ && !pending_.empty()) {
        log_ << pending_ << '\n';
        pending_.clear();
    }
}

std::optional<std::string> HostProcess::waitForSocket(std::chrono::milliseconds timeout,
                                                      const std::function<bool()>& interrupted) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    for (;;) {
        for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
            const std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (auto path = socketFromStartLine(line)) return path;
            log_ << line << '\n';
        }
        if (interrupted && interrupted()) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw EHostStart("quorix-host did not start serving within " +
                                                std::to_string(timeout.count() / 1000) + " seconds");
        pollfd p {out_.get(), POLLIN, 0};
        const int ready = !out_ ? 0 : poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) throw EHostStart(std::string("Cannot watch quorix-host: ") + std::strerror(errno));
        if (ready > 0) {
            const ssize_t n = read(out_.get(), buf, sizeof buf);
            if (n > 0) {
                pending_.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            out_.reset();
        }
        if (!out_) {
            // The output ended: the host is gone (or is going).
            reap(true);
            if (!pending_.empty()) log_ << pending_ << '\n';
            pending_.clear();
            throw EHostStart("quorix-host " + exitDescription(status_) + " before serving the workbook");
        }
    }
}

std::string HostProcess::endedUnexpectedly() {
    if (pid_ <= 0 && status_ == 0) return {};
    if (pid_ > 0 && !reap(false)) return {};
    return "quorix-host " + exitDescription(status_) + " during the run";
}

int HostProcess::stop(std::chrono::milliseconds grace) {
    const auto waitFor = [this](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (!reap(false)) {
            drain(false);
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) return false;
            waitForEndOrOutput(std::chrono::ceil<std::chrono::milliseconds>(until - now));
        }
        return true;
    };
    if (pid_ > 0 && !waitFor(grace)) {
        kill(pid_, SIGTERM);
        if (!waitFor(std::chrono::milliseconds(2000))) {
            kill(pid_, SIGKILL);
            reap(true);
        }
    }
    drain(false);
    return status_;
}

}  // namespace quorix::cli
