#include "controller/core/cechoices.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quorix::controller {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// The words of a cost output's name besides "cost" ("Cost new treatment" ->
// "new treatment"); empty when the name does not start or end with it.
std::string costSubject(const std::string& name) {
    const std::string l = lower(trim(name));
    for (const std::string word : {"costs", "cost"}) {
        if (l.size() > word.size() && l.starts_with(word) && !std::isalnum(static_cast<unsigned char>(l[word.size()])))
            return trim(l.substr(word.size()));
        if (l.size() > word.size() && l.ends_with(word) &&
            !std::isalnum(static_cast<unsigned char>(l[l.size() - word.size() - 1])))
            return trim(l.substr(0, l.size() - word.size()));
    }
    return {};
}

bool separated(const std::string& text, std::size_t at) {
    return at >= text.size() || !std::isalnum(static_cast<unsigned char>(text[at]));
}

// Whether a name ends (or starts) with the subject as whole words.
bool namesSubject(const std::string& name, const std::string& subject) {
    const std::string l = lower(trim(name));
    if (l.size() <= subject.size()) return false;
    if (l.ends_with(subject) && separated(l, l.size() - subject.size() - 1)) return true;
    return l.starts_with(subject) && separated(l, subject.size());
}

}  // namespace

std::string ceChoicesProblem(const CeChoices& c, const std::vector<std::string>& outputs) {
    if (c.strategies.size() < 2) return "A cost-effectiveness analysis needs at least two strategies.";
    for (std::size_t j = 0; j < c.strategies.size(); ++j) {
        const auto& s = c.strategies[j];
        const std::string which = "Strategy " + std::to_string(j + 1);
        if (trim(s.name).empty()) return which + " has no name.";
        if (s.costOutput.empty() || s.effectOutput.empty())
            return which + " (" + s.name + ") needs a cost output and an effect output.";
        for (std::size_t k = 0; k < j; ++k)
            if (c.strategies[k].name == s.name) return "The strategy name \"" + s.name + "\" is given twice.";
        if (!outputs.empty())
            for (const auto* output : {&s.costOutput, &s.effectOutput})
                if (std::find(outputs.begin(), outputs.end(), *output) == outputs.end())
                    return "Strategy \"" + s.name + "\" names the output \"" + *output + "\", which the run does not have.";
    }
    if (!c.reference.empty() && std::none_of(c.strategies.begin(), c.strategies.end(),
                                             [&](const CeStrategySpec& s) { return s.name == c.reference; }))
        return "No strategy is named \"" + c.reference + "\" (the reference).";
    try {
        const auto grid = wtpGrid(c.wtpFrom, c.wtpTo, c.wtpStep);
        // A grid of millions of thresholds would hold the window for minutes.
        if (grid.size() > 10001)
            return "The willingness-to-pay grid has " + std::to_string(grid.size()) +
                   " thresholds; at most 10001 are drawn (take a larger step).";
    } catch (const std::invalid_argument& e) {
        return "Willingness to pay: " + std::string(e.what());
    }
    if (c.population) {
        try {
            populationFactor(c.population->persons, c.population->horizon, c.population->discount);
        } catch (const std::invalid_argument& e) {
            return "Population: " + std::string(e.what());
        }
    }
    return {};
}

std::size_t ceReferenceIndex(const CeChoices& c) {
    for (std::size_t j = 0; j < c.strategies.size(); ++j)
        if (c.strategies[j].name == c.reference) return j;
    return 0;
}

std::vector<CeStrategySpec> guessCeStrategies(const std::vector<std::string>& outputs) {
    std::vector<CeStrategySpec> found;
    for (const auto& cost : outputs) {
        const std::string subject = costSubject(cost);
        // A difference between strategies is no strategy of its own.
        if (subject.empty() || subject.find("incremental") != std::string::npos ||
            subject.find("difference") != std::string::npos)
            continue;
        for (const auto& effect : outputs) {
            if (&effect == &cost || !costSubject(effect).empty() || !namesSubject(effect, subject)) continue;
            std::string name = trim(cost);
            const std::string l = lower(name);
            // The strategy takes the subject's words as the cost output spells them.
            const auto at = l.find(subject, l.starts_with("cost") ? 4 : 0);
            name = at == std::string::npos ? subject : name.substr(at, subject.size());
            if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            found.push_back({name, cost, effect});
            break;
        }
    }
    if (found.size() < 2) found.clear();
    return found;
}

CeResults analyseCostEffectiveness(const std::vector<const shared::TResultRec*>& runs, const CeChoices& choices) {
    if (const auto problem = ceChoicesProblem(choices); !problem.empty()) throw std::invalid_argument(problem);
    CeResults results;
    const auto lambdas = wtpGrid(choices.wtpFrom, choices.wtpTo, choices.wtpStep);
    const std::size_t reference = ceReferenceIndex(choices);
    if (choices.population)
        results.populationFactor =
            populationFactor(choices.population->persons, choices.population->horizon, choices.population->discount);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        auto strategies = ceStrategiesFromRecord(*runs[r], choices.strategies);
        results.runs.push_back(analyseRun(strategies, reference, lambdas, static_cast<std::int32_t>(r + 1)));
        results.strategies.push_back(std::move(strategies));
    }
    return results;
}

}  // namespace quorix::controller
