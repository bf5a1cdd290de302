#include "cli/parallelchecks.h"

#include <array>
#include <cctype>

#include "controller/parallel/blockplan.h"

namespace quorix::cli {
namespace {

constexpr std::array<const char*, 6> kStoreFunctions {"QxStore", "QxRetrieve", "QxStoreArray", "QxRetrieveArray",
                                                       "QxCondStoreArray", "QxCondRetrieveArray"};
constexpr std::array<const char*, 10> kStatisticFunctions {"QxMean", "QxMin", "QxMax", "QxStDev", "QxTotal",
                                                           "QxPercentile", "QxCorrelation", "QxData", "QxDataArray",
                                                           "QxRunDataArray"};

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; }

// The function names called in a formula (a name followed by "("), as written.
std::vector<std::string> calledNames(const std::string& formula) {
    std::vector<std::string> names;
    bool inText = false;
    for (std::size_t i = 0; i < formula.size(); ++i) {
        if (formula[i] == '"') inText = !inText;
        if (inText || !nameChar(formula[i]) || (i > 0 && nameChar(formula[i - 1]))) continue;
        std::size_t end = i;
        while (end < formula.size() && nameChar(formula[end])) ++end;
        std::size_t open = end;
        while (open < formula.size() && formula[open] == ' ') ++open;
        if (open < formula.size() && formula[open] == '(') names.push_back(formula.substr(i, end - i));
    }
    return names;
}

bool sameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && b[i] == '\0';
}

template <std::size_t N>
std::vector<std::string> namesFrom(const std::string& formula, const std::array<const char*, N>& table) {
    std::vector<std::string> found;
    for (const auto& name : calledNames(formula))
        for (const char* known : table)
            if (sameName(name, known)) found.emplace_back(known);
    return found;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += "\n  " + l;
    return text;
}

}  // namespace

std::vector<std::string> storeFunctionsIn(const std::string& formula) { return namesFrom(formula, kStoreFunctions); }

std::vector<std::string> statisticFunctionsIn(const std::string& formula) {
    return namesFrom(formula, kStatisticFunctions);
}

ParallelCheck checkParallelRun(controller::ExcelAutomation& host, const RunOptions& options,
                               const std::optional<std::vector<controller::InputSite>>& conditions) {
    ParallelCheck check;
    const std::string block = std::to_string(parallel::kBlockIterations);
    std::vector<std::string> stores, statistics;
    for (const auto& cell : host.formulas("Qx")) {
        for (const auto& name : storeFunctionsIn(cell.formula)) stores.push_back(cell.range + "  " + name);
        for (const auto& name : statisticFunctionsIn(cell.formula)) statistics.push_back(cell.range + "  " + name);
    }
    if (!stores.empty()) {
        check.refusal = "--jobs cannot split this workbook: its stores carry values from one iteration to the next, "
                        "which a block of " + block + " iterations cannot see across its start:" + listed(stores) +
                        "\nNothing was run (run it without --jobs).";
        return check;
    }
    if (conditions && options.analysis.setsConditions())
        for (const auto& site : *conditions)
            if (site.condition == 1) {
                check.refusal = "--jobs cannot split this run: " + site.address + " (" + site.title +
                                ") draws in the first iteration of each run only, and every block would draw it "
                                "afresh. Nothing was run (run it without --jobs).";
                return check;
            }
    if (!statistics.empty())
        check.warnings.push_back("Under --jobs the workbook's statistics over the iterations see only their own "
                                 "block of " + block + " iterations, not the whole run:" + listed(statistics));
    const auto& m = options.settings.macros;
    if (m.runBefore.enabled || m.runAfter.enabled)
        check.warnings.push_back("Under --jobs the run macros (--macro run-before/run-after) run before and after "
                                 "every block of " + block + " iterations, not once per run.");
    return check;
}

}  // namespace quorix::cli
