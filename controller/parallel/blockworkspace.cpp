#include "controller/parallel/blockworkspace.h"

#include <filesystem>
#include <stdexcept>

#include "controller/core/controlsettings.h"
#include "controller/core/runcontroller.h"
#include "controller/parallel/filebytes.h"

namespace quorix::parallel {
namespace {

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The record's file of each exchange file, in ExchangeFile order.
std::array<std::string, kExchangeFileCount> filesOf(const shared::TControlRec& rec) {
    return {rec.resfile, rec.inputfile, rec.sensfile, rec.runresfile, rec.runsensfile, rec.errorfile, rec.inputnamefile};
}

}  // namespace

BlockWorkspace::BlockWorkspace(std::string dataDir, const std::string& controlMapPath)
    : dataDir_(withSlash(std::move(dataDir))) {
    std::filesystem::create_directories(dataDir_);
    map_ = controller::openControlMap(controlMapPath);
}

BlockWorkspace::~BlockWorkspace() = default;

std::array<controller::AutomationArg, 3> BlockWorkspace::prepare(const BlockTask& task, std::uint64_t progressWindow) {
    if (!task.setup || task.setup->record.size() < shared::kControlRecUsed)
        throw std::runtime_error("A block task came without the run's settings");
    shared::TControlRec own;
    map_->ReadRec(own);
    shared::TControlRec rec = shared::decodeControlRec(task.setup->record.data());
    rec.itcount = task.span.iterations;
    rec.runmax = 0;
    rec.runcount = 1;
    rec.status = -1;
    rec.simrunning = false;
    rec.counting = false;
    rec.innum = rec.statnum = rec.outnum = rec.runoutnum = rec.sensnum = rec.runsensnum = rec.comnum = 0;
    controller::setExchangeFiles(rec, dataDir_);
    rec.guiwnd = progressWindow;
    rec.dllwnd = own.dllwnd;
    // A file the block does not write must not show the previous block's.
    for (const auto& f : filesOf(rec)) std::filesystem::remove(f);
    if (rec.condfire) writeFileBytes(rec.invarfile, task.setup->conditions);
    map_->WriteRec(rec);
    return {static_cast<std::int32_t>(task.seed), task.span.firstIteration, task.span.run};
}

BlockResult BlockWorkspace::collect(const BlockTask& task) {
    shared::TControlRec rec;
    map_->ReadRec(rec);
    BlockResult result;
    result.span = task.span;
    result.record.resize(shared::kControlRecUsed);
    shared::encodeControlRec(rec, result.record.data());
    const auto files = filesOf(rec);
    for (std::size_t i = 0; i < kExchangeFileCount; ++i) result.files[i] = readFileBytes(files[i]);
    return result;
}

BlockResult runBlock(controller::ExcelAutomation& host, BlockWorkspace& workspace, const BlockTask& task) {
    const auto args = workspace.prepare(task);
    host.run(kBlockEntryPoint, args);
    return workspace.collect(task);
}

}  // namespace quorix::parallel
