#pragma once
// A quorix-host started for one run: its own process group (so that Ctrl-C
// on the terminal reaches only quorix-run, which cancels the run properly),
// ended with its parent, its socket path taken from the line it prints when
// it starts serving.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/uniquefd.h"

namespace quorix::cli {

struct HostLaunch {
    std::string program;                 // quorix-host
    std::string workbook;
    std::vector<std::string> addins;     // --addin PATH each
    std::optional<std::uint32_t> seed;   // QUORIX_SEED in the host's environment (else inherited)
    // NAME=VALUE entries for the host's environment, replacing inherited
    // ones of the same name (QUORIX_DOCUMENTS: where its control record lives).
    std::vector<std::string> environment {};
};

class EHostStart : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The socket path of the host's start line
// "quorix-host: serving BOOK on PATH", or nothing for another line.
std::optional<std::string> socketFromStartLine(const std::string& line);

class HostProcess {
public:
    // Starts the program; throws EHostStart when it cannot be started.
    // Lines the host prints on its standard output besides the start line
    // go to `log`.
    HostProcess(const HostLaunch& launch, std::ostream& log);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Waits for the start line and returns the socket path. Throws
    // EHostStart when the host ends first (it could not read the workbook)
    // or `timeout` passes; returns nothing when `interrupted` turns true.
    std::optional<std::string> waitForSocket(std::chrono::milliseconds timeout,
                                             const std::function<bool()>& interrupted);

    // Waits up to `grace` for the host to end, then asks it to stop
    // (SIGTERM), then kills it. Returns the exit status as waitpid gives it.
    int stop(std::chrono::milliseconds grace);
    bool running() const { return pid_ > 0; }
    // "quorix-host was ended by signal 9" and the like once the host has
    // ended on its own; empty while it runs. Never waits.
    std::string endedUnexpectedly();
    pid_t pid() const { return pid_; }

private:
    bool reap(bool wait);
    void drain(bool untilEnd);
    // Returns when the host ends or prints something, or after `span`.
    void waitForEndOrOutput(std::chrono::milliseconds span);

    pid_t pid_ = -1;
    platform::UniqueFd out_;
    platform::UniqueFd pidfd_;
    int status_ = 0;
    std::string pending_;
    std::ostream& log_;
};

}  // namespace quorix::cli
