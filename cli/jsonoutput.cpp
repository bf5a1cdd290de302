#include "cli/jsonoutput.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "cli/analysisoutput.h"
#include "cli/sensitivityoutput.h"
#include "controller/core/outputfile.h"
#include "controller/core/summarytable.h"

namespace quorix::cli {

namespace {

nlohmann::json number(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

const char* stateName(controller::ResultState s) {
    using controller::ResultState;
    switch (s) {
    case ResultState::none: return "none";
    case ResultState::detSens: return "sensitivity";
    case ResultState::singleRun: return "single-run";
    case ResultState::singleRunEmpty: return "single-run-empty";
    case ResultState::multiRun: return "multiple-runs";
    case ResultState::multiRunEmpty: return "multiple-runs-empty";
    case ResultState::runOutputs: return "run-outputs";
    }
    return "none";
}

}  // namespace

nlohmann::json outcomeJson(const RunOutcome& o) {
    using nlohmann::json;
    json summary = json::array();
    for (const auto& run : o.summaries) {
        json variables = json::array();
        for (std::size_t v = 0; v < run.names.size() && v < run.stats.size(); ++v) {
            const auto& s = run.stats[v];
            variables.push_back({{"name", run.names[v]},
                                 {"median", number(s.median)},
                                 {"mean", number(s.mean)},
                                 {"stdev", number(s.stdev)},
                                 {"low", number(s.low)},
                                 {"high", number(s.high)},
                                 {"lci", number(s.lci)},
                                 {"hci", number(s.hci)},
                                 {"error", s.error}});
        }
        summary.push_back({{"run", run.run}, {"variables", std::move(variables)}});
    }
    json status = nullptr;
    if (o.status >= 0) status = {{"code", o.status}, {"text", o.statusText}};
    json partial = nullptr;
    if (o.partial)
        partial = {{"note", partialRunNote(*o.partial)},
                   {"completedIterations", o.partial->iterations},
                   {"requestedIterations", o.partial->requestedIterations},
                   {"completedRuns", o.partial->runs},
                   {"requestedRuns", o.partial->requestedRuns}};
    json result = {{"workbook", o.workbook},
            {"iterations", o.iterations},
            {"runs", o.runs},
            {"confidencePercent", o.confidencePercent},
            {"resultState", static_cast<int>(o.state)},
            {"resultStateName", stateName(o.state)},
            {"status", status},
            {"interrupted", o.interrupted},
            {"partial", partial},
            {"exitCode", o.exitCode},
            {"summary", std::move(summary)},
            {"report", o.report},
            {"messages", o.messages},
            {"errors", o.errors}};
    if (!o.failedOutputs.empty()) {
        json failed = json::array();
        for (const auto& f : o.failedOutputs)
            failed.push_back({{"run", f.run}, {"name", f.name}, {"failedIterations", f.failed}, {"iterations", f.total}});
        result["failedOutputs"] = std::move(failed);
    }
    if (o.provenance) result["provenance"] = provenanceJson(*o.provenance);
    if (o.parallel)
        result["parallel"] = {{"workers", o.parallel->workers},
                              {"blockIterations", o.parallel->blockIterations},
                              {"workersLost", o.parallel->workersLost},
                              {"blocksRerun", o.parallel->blocksRerun}};
    if (o.inputs) result["inputs"] = inputsJson(*o.inputs);
    if (o.univariate) result["univariate"] = univariateJson(*o.univariate);
    if (o.minimum) {
        json point = json::array();
        for (double v : o.minimum->point) point.push_back(number(v));
        result["minimum"] = {{"point", std::move(point)}, {"value", number(o.minimum->value)}};
    }
    if (o.sensitivity) result["sensitivity"] = sensitivityJson(*o.sensitivity);
    if (o.costEffectiveness) result["costEffectiveness"] = ceJson(*o.costEffectiveness);
    return result;
}

void writeJsonFile(const std::string& path, const nlohmann::json& json, bool overwrite) {
    // Texts that are not UTF-8 (a name from a legacy workbook) are written
    // with U+FFFD: a formatting error never costs a finished run its results.
    const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    controller::OutputFile file(path, overwrite ? controller::Overwrite::allow : controller::Overwrite::refuse);
    file.stream() << text << '\n';
    file.commit();
}

}  // namespace quorix::cli
