#include "cli/outputtargets.h"

#include <filesystem>

namespace quorix::cli {

std::vector<std::string> outputTargets(const RunOptions& options) {
    std::vector<std::string> targets;
    if (!options.csvDir.empty()) {
        std::string dir = options.csvDir;
        if (dir.back() != '/') dir += '/';
        if (options.analysis.listInputs) {
            targets.push_back(dir + "conditions.csv");
        } else if (options.analysis.univariate) {
            targets.push_back(dir + "univariate.csv");
        } else if (!options.settings.optimization || !options.settings.optimizationByRun) {
            for (const char* name : {"inputs.csv", "outputs.csv", "summary.csv", "provenance.csv", "statistic-cells.csv"})
                targets.push_back(dir + name);
            if (options.sensitivity.method) targets.push_back(dir + "sensitivity.csv");
            if (options.costEffectiveness.enabled())
                for (const char* name : {"ce-decision.csv", "ce-curves.csv", "ce-evpi.csv"}) targets.push_back(dir + name);
        }
    }
    if (!options.jsonFile.empty() && options.jsonFile != "-") targets.push_back(options.jsonFile);
    if (!options.report.htmlFile.empty()) targets.push_back(options.report.htmlFile);
    return targets;
}

std::string takenOutputTarget(const RunOptions& options) {
    if (options.overwrite) return {};
    for (const auto& target : outputTargets(options)) {
        std::error_code ec;
        if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found) return target;
    }
    return {};
}

}  // namespace quorix::cli
