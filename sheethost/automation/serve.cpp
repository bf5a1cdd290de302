#include "sheethost/automation/serve.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <iostream>
#include <string>
#include <thread>

#include "platform/messagewindow.h"
#include "sheethost/addins/enginehost.h"
#include "sheethost/automation/filewatch.h"
#include "sheethost/automation/reload.h"
#include "sheethost/automation/requests.h"
#include "sheethost/automation/server.h"
#include "sheethost/calc/engine.h"
#include "sheethost/calc/native/nativecode.h"
#include "sheethost/io/load.h"

namespace quorix::sheethost::automation {

namespace {

// The pipes the signal handler writes to stay open as long as the process:
// a signal may come at any moment until it ends.
int signalPipe[2] = {-1, -1};
// The stop watch's own copy of every stop signal.
int watchdogPipe[2] = {-1, -1};
volatile std::sig_atomic_t lastSignal = 0;

// How long a stop signal may wait for the host to finish what it is doing
// (a recalculation, a whole simulation run by one request) before the host
// ends at once: the controller that would have read the results is gone or
// wants it gone.
constexpr std::chrono::seconds kStopGrace {3};

// How long a message for the add-in's windows may wait while the add-in
// keeps the host recalculating (a controller's stop request, for one).
constexpr std::chrono::milliseconds kPumpInterval {10};

void onSignal(int signal) {
    const int saved = errno;
    lastSignal = signal;
    const char b = 1;
    [[maybe_unused]] const auto n = write(signalPipe[1], &b, 1);
    [[maybe_unused]] const auto m = write(watchdogPipe[1], &b, 1);
    errno = saved;
}

// Waits for a stop signal; when the main loop has not begun to close within
// the grace, removes the files that would outlive the process (its socket,
// its windows' sockets; named mappings are swept by the next run) and ends
// the process as the signal would have.
class StopWatch {
public:
    explicit StopWatch(std::string socketPath) : socketPath_(std::move(socketPath)) {
        thread_ = std::thread([this] { watch(); });
    }
    ~StopWatch() {
        closing_ = true;
        const char b = 0;
        [[maybe_unused]] const auto n = write(watchdogPipe[1], &b, 1);
        thread_.join();
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;
    // The main loop has seen the signal and closes in order.
    void closing() { closing_ = true; }

private:
    void watch() {
        char b = 0;
        while (read(watchdogPipe[0], &b, 1) < 0 && errno == EINTR) {
        }
        const auto until = std::chrono::steady_clock::now() + kStopGrace;
        while (!closing_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (closing_) return;
        const int signal = lastSignal != 0 ? static_cast<int>(lastSignal) : SIGTERM;
        static const char kText[] = "quorix-host: still busy after a stop signal; ending now\n";
        [[maybe_unused]] const auto n = write(STDERR_FILENO, kText, sizeof kText - 1);
        unlink(socketPath_.c_str());
        platform::removeWindowFiles();
        _exit(128 + signal);
    }

    std::string socketPath_;
    std::atomic<bool> closing_ {false};
    std::thread thread_;
};

void pumpWindows(addins::EngineHost& host) {
    try {
        platform::pumpMessages();
    } catch (const std::exception& e) {
        host.log(std::string("a window message failed: ") + e.what());
    }
}

}  // namespace

int serveWorkbook(const std::string& file, const std::vector<std::string>& addinPaths, bool watchFile) {
    sheet::Workbook wb;
    try {
        wb = sheet::loadWorkbook(file);
    } catch (const sheet::LoadError& e) {
        std::cerr << "quorix-host: " << e.what() << "\n";
        return 2;
    }
    sheet::Engine engine(wb);
    engine.setNativeCode(sheet::native::wantedByEnvironment());
    for (const auto& w : wb.warnings()) std::cerr << "warning: " << w << "\n";
    addins::EngineHost host(engine);
    for (const auto& path : addinPaths) {
        try {
            host.loadAddin(path);
        } catch (const std::exception& e) {
            std::cerr << "quorix-host: " << e.what() << "\n";
        }
    }
    host.recalculateIfAutomatic();
    for (const auto& p : engine.problems()) std::cerr << "warning: " << p << "\n";

    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(watchdogPipe, O_CLOEXEC) != 0) {
        std::cerr << "quorix-host: cannot make a pipe\n";
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<AutomationServer> server;
    try {
        server = std::make_unique<AutomationServer>(hostSocketPath(static_cast<long>(getpid())));
    } catch (const std::exception& e) {
        std::cerr << "quorix-host: " << e.what() << "\n";
        return 2;
    }
    StopWatch stopWatch(server->path());
    // Between the recalculations of a long run the add-in's windows keep
    // receiving their messages: every few milliseconds, not after every
    // recalculation, whose iterations would each pay the system calls.
    host.setAfterCalculate([&host, lastPump = std::chrono::steady_clock::time_point {}]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump < kPumpInterval) return;
        lastPump = now;
        pumpWindows(host);
    });
    RequestHandler handler(engine, host);
    WorkbookReloader reloader(file, engine, host);
    handler.setReloader(&reloader);
    // Saved by another program: reload, and tell the attached clients either way.
    std::optional<FileWatch> watch;
    if (watchFile) watch.emplace(file);
    if (watch && !watch->problem().empty())
        std::cerr << "quorix-host: " << watch->problem() << "; reload on request only\n";
    std::cout << "quorix-host: serving " << host.workbookName() << " on " << server->path() << std::endl;

    bool closing = false;
    while (!closing) {
        pollfd fds[4] = {{server->requestFd(), POLLIN, 0},
                         {platform::pumpFd(), POLLIN, 0},
                         {signalPipe[0], POLLIN, 0},
                         {watch ? watch->fd() : -1, POLLIN, 0}};
        if (poll(fds, 4, -1) < 0) {
            if (errno == EINTR) continue;
            std::cerr << "quorix-host: poll failed\n";
            break;
        }
        if (fds[2].revents) {
            stopWatch.closing();
            std::cerr << "quorix-host: asked to stop; closing " << host.workbookName() << "\n";
            break;
        }
        if (fds[1].revents) pumpWindows(host);
        if (fds[3].revents && watch && watch->takeChange()) {
            try {
                reloader.reload();
                std::cerr << "quorix-host: reloaded " << file << "\n";
                server->broadcast(reloader.reloadedEvent("file"));
            } catch (const ReloadFailed& e) {
                std::cerr << "quorix-host: " << e.what() << "\n";
                server->broadcast(reloader.failedEvent("file", e.what()));
            }
        }
        if (fds[0].revents) {
            while (auto request = server->takeRequest()) {
                Outcome outcome = handler.handle(request->body);
                if (outcome.attach) server->setAttached(request->client, true);
                if (outcome.detach) server->setAttached(request->client, false);
                server->respond(request->client, outcome.answer);
                for (const auto& event : outcome.events) server->broadcast(event);
                closing = closing || outcome.close;
            }
        }
    }
    server->broadcast(handler.beforeCloseEvent());
    server->stop();
    host.closeAddins();
    return 0;
}

}  // namespace quorix::sheethost::automation
