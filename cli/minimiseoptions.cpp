#include "cli/minimiseoptions.h"

#include <CLI/CLI.hpp>

#include <map>
#include <stdexcept>

namespace quorix::cli {

namespace {

using controller::OptiMethod;

const std::map<std::string, OptiMethod> kMethods {
    {"quasi-newton", OptiMethod::quasiNewton}, {"simplex", OptiMethod::simplex},
    {"noisy-simplex", OptiMethod::simplex},    {"annealing", OptiMethod::annealing},
    {"cross-entropy", OptiMethod::crossEntropy},
};

std::string keysOf(OptiMethod method) {
    std::string keys;
    for (const auto& f : controller::optiSettingFields(method)) keys += (keys.empty() ? "" : ", ") + std::string(f.key);
    return keys;
}

}  // namespace

void addMinimiseOptions(CLI::App& app, MinimiseArgs& a) {
    app.add_option("--minimise", a.name, "Minimise the outcome of QxMinimizeResult(NAME, ...) over the QxMinimize(NAME, ...) cells")
        ->type_name("NAME");
    app.add_option("--by", a.by, "iteration: a minimisation after each iteration, draws held; run: each evaluation a whole run")
        ->type_name("iteration|run")
        ->check(CLI::IsMember({"iteration", "run"}));
    app.add_option("--method", a.method,
                   "quasi-newton (default), simplex, noisy-simplex, annealing or cross-entropy")
        ->type_name("METHOD")
        ->check(CLI::IsMember({"quasi-newton", "simplex", "noisy-simplex", "annealing", "cross-entropy"}));
    app.add_option("--restarts", a.restarts, "Re-starts: the optimiser runs N + 1 times, each from the last result")
        ->type_name("N")
        ->check(CLI::Range(0, 1000).description(""));
    app.add_flag("--first-iteration-only", a.firstIterationOnly, "By iteration: minimise after the first iteration only");
    app.add_option("--opt", a.opts, "A setting of the method (see docs/quorix-run.md), e.g. tolerance=0.001")
        ->type_name("KEY=VALUE");
}

bool applyMinimiseOptions(const MinimiseArgs& a, bool multipleRuns, controller::ControllerSettings& s,
                          std::string& problem) {
    const bool any = !a.by.empty() || a.method != "quasi-newton" || a.restarts != 0 || a.firstIterationOnly ||
                     !a.opts.empty();
    if (a.name.empty()) {
        if (any) problem = "--by, --method, --restarts, --first-iteration-only and --opt need --minimise NAME";
        return !any;
    }
    if (a.by.empty()) {
        problem = "--minimise needs --by iteration or --by run";
        return false;
    }
    if (a.by == "run" && multipleRuns) {
        problem = "--by run makes every evaluation one run of its own: --runs and --multi-run-io do not apply";
        return false;
    }
    auto& o = s.optimisation;
    o.name = a.name;
    o.method = kMethods.at(a.method);
    o.amNoisy = a.method == "noisy-simplex";
    o.restarts = a.restarts;
    o.firstIterationOnly = a.firstIterationOnly;
    s.optimization = true;
    s.optimizationByRun = a.by == "run";
    const auto& fields = controller::optiSettingFields(o.method);
    for (const std::string& spec : a.opts) {
        const auto eq = spec.find('=');
        const std::string key = spec.substr(0, eq);
        const controller::OptiSettingField* field = nullptr;
        for (const auto& f : fields)
            if (key == f.key) field = &f;
        if (eq == std::string::npos || field == nullptr) {
            problem = "--opt: expected KEY=VALUE with KEY one of " + keysOf(o.method) + " for --method " + a.method +
                      "; got '" + spec + "'";
            return false;
        }
        const std::string value = spec.substr(eq + 1);
        try {
            const double v = field->integer ? controller::optiInteger(value) : controller::optiReal(value);
            if (const auto range = controller::optiRangeProblem(*field, v, key); !range.empty()) {
                problem = "--opt " + range;
                return false;
            }
        } catch (const std::invalid_argument& e) {
            problem = "--opt " + key + ": " + e.what();
            return false;
        }
        o.*(field->text) = value;
    }
    return true;
}

}  // namespace quorix::cli
