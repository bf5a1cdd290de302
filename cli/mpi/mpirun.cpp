#include "cli/mpi/mpirun.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/exitcodes.h"
#include "cli/interrupt.h"
#include "cli/localworkers.h"
#include "cli/mpi/mpilink.h"
#include "cli/mpi/mpitransport.h"
#include "cli/mpi/protocol.h"
#include "cli/mpi/worker.h"
#include "cli/mpi/workbookshare.h"
#include "controller/core/automation_client.h"
#include "controller/core/runcontroller.h"
#include "controller/parallel/parallelautomation.h"

namespace quorix::cli {

namespace {

using namespace std::chrono_literals;

constexpr auto kHostStart = 60s;

HostLaunch launchFor(const RunOptions& options, const std::string& programDir, const std::string& workbook) {
    return {(std::filesystem::path(programDir) / "quorix-host").string(), workbook, options.addins, options.seed, {}};
}

// The rank's one host, ended with the rank (and by a second Ctrl-C).
struct OwnHost {
    std::unique_ptr<LocalWorkers> workers;
    ~OwnHost() {
        if (!workers) return;
        workers->stopAll(5s);
        setHostsToStop({});
    }
    // `recordFolder`: where the host's control record lives (rank 0: the
    // controller's own, as for --jobs; the other ranks: the worker's folder).
    void start(const HostLaunch& launch, const std::string& folder, const std::string& recordFolder) {
        workers = std::make_unique<LocalWorkers>(launch, 1, folder, recordFolder, std::cerr);
        const auto pids = workers->pids();
        setHostsToStop(pids);
    }
};

// What rank 0 checks before anything starts; empty when all is well.
std::string refusal(const RunOptions& options) {
    std::error_code ec;
    if (std::filesystem::is_directory(options.model, ec)) return options.model + ": is a folder, not a workbook file";
    if (!std::filesystem::exists(options.model, ec)) return options.model + ": no such file";
    for (const auto& addin : options.addins)
        if (!std::filesystem::is_regular_file(addin, ec)) return "add-in " + addin + ": no such file";
    return {};
}

int coordinate(mpi::MpiLink& link, RunOptions& options, const std::string& programDir, SessionIO& io,
               const std::string& folder) {
    // Whatever happens, the worker ranks are told to stop, so that the job
    // ends; what they still send is taken in and dropped.
    struct StopRanks {
        mpi::MpiLink& link;
        ~StopRanks() {
            for (int rank = 1; rank < link.size(); ++rank) link.post(rank, mpi::kStop, {});
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            for (int waiting = link.size() - 1; waiting > 0 && std::chrono::steady_clock::now() < deadline;)
                if (const auto m = link.waitFor(100ms); m && m->tag == mpi::kStopped) --waiting;
        }
    } stopRanks {link};

    mpi::Bytes workbook;
    mpi::Announcement announced;
    std::string problem = refusal(options);
    if (problem.empty()) {
        try {
            announced = mpi::describeWorkbook(options.model, workbook);
            announced.seed = *options.seed;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    mpi::Bytes announcement = mpi::encodeAnnouncement(announced);
    link.broadcast(announcement);
    if (!problem.empty()) {
        io.err << "quorix-run: " << problem << "\n";
        return problem.rfind("add-in", 0) == 0 ? kExitUsage : kExitFailure;
    }
    for (int rank : mpi::shareWorkbook(link, workbook))
        io.err << "Rank " << rank << " cannot read " << options.model << " as rank 0 has it; rank 0 sent its copy"
                   << std::endl;

    OwnHost own;
    own.start(launchFor(options, programDir, options.model), folder, folder);
    if (!own.workers->waitUntilServing(kHostStart, interruptRequested)) return kExitInterrupted;

    // The worker ranks whose hosts serve.
    std::vector<mpi::RemoteWorker> remotes;
    for (int waiting = link.size() - 1; waiting > 0;) {
        if (interruptRequested()) return kExitInterrupted;
        const auto m = link.waitFor(100ms);
        if (!m || m->tag != mpi::kReady) continue;
        --waiting;
        const std::string text = mpi::bytesText(mpi::bodyOf(m->bytes));
        if (mpi::numberOf(m->bytes) == 1)
            remotes.push_back({m->source, text});
        else
            io.err << "Rank " << m->source << " runs no blocks: " << text << std::endl;
    }
    std::sort(remotes.begin(), remotes.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });

    mpi::MpiTransport transport(link, *own.workers, remotes);
    controller::SocketAutomation primary(own.workers->socketPath(0));
    // Rank 0's host reads the controller's own record, as the first worker of --jobs does.
    auto coordinatorMap = controller::openControlMap(io.controlMapPath);
    parallel::ParallelAutomation facade(primary, *coordinatorMap, *coordinatorMap, transport, *options.seed);
    io.parallel = &facade;
    io.hostEnded = [&own] { return own.workers->hostEnded(0); };
    const auto outcome = runSession(options, facade, programDir, io);
    primary.detach();
    return outcome.exitCode;
}

void waitForStop(mpi::MpiLink& link) {
    for (;;)
        if (const auto m = link.waitFor(100ms, 0); m && m->tag == mpi::kStop) return;
}

int work(mpi::MpiLink& link, RunOptions& options, const std::string& programDir, const std::string& folder) {
    mpi::Bytes announcement;
    link.broadcast(announcement);
    const auto announced = mpi::decodeAnnouncement(announcement);
    // Rank 0 waits for every rank's last word.
    struct Stopped {
        mpi::MpiLink& link;
        ~Stopped() { link.post(0, mpi::kStopped, {}); }
    } stopped {link};
    if (!announced.proceed) {  // rank 0 says why
        waitForStop(link);
        return kExitSuccess;
    }
    options.seed = announced.seed;

    OwnHost own;
    std::string problem;
    try {
        const std::string workbook = mpi::acquireWorkbook(link, announced, options.model, folder);
        own.start(launchFor(options, programDir, workbook), folder, folder + "/w1");
        if (!own.workers->waitUntilServing(kHostStart, interruptRequested)) problem = "it was stopped by a signal";
    } catch (const std::exception& e) {
        problem = e.what();
    }
    const std::string where = link.node();
    link.post(0, mpi::kReady, mpi::numbered(problem.empty() ? 1 : 0, mpi::textBytes(problem.empty() ? where : where + ": " + problem)));
    if (problem.empty()) {
        try {
            mpi::serveBlocks(link, *own.workers, interruptRequested);
            return kExitSuccess;
        } catch (const std::exception& e) {
            link.post(0, mpi::kLost, mpi::numbered(0, mpi::textBytes(e.what())));
        }
    }
    waitForStop(link);
    return kExitSuccess;
}

}  // namespace

int runMpi(RunOptions& options, const std::string& programDir, SessionIO& io, const std::string& folder) {
    mpi::MpiLink link;
    io.controlMapPath = folder + "/" + shared::kControlMapName;
    return link.rank() == 0 ? coordinate(link, options, programDir, io, folder)
                            : work(link, options, programDir, folder);
}

}  // namespace quorix::cli
