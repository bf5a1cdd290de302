#pragma once
// A cost-effectiveness analysis as a user sets it up in a window: the
// strategies (each a cost and an effect output of the run), the reference,
// the willingness-to-pay grid and the optional population EVPI; what is
// wrong with such choices, a first guess of the strategies from the output
// names, and the analysis of every run of the results.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/core/costeffectiveness.h"
#include "shared/memmap/resultfile.h"

namespace quorix::controller {

struct CePopulation {
    double persons = 0;        // affected by the decision each year
    std::int32_t horizon = 1;  // years
    double discount = 0;       // yearly rate

    bool operator==(const CePopulation&) const = default;
};

struct CeChoices {
    std::vector<CeStrategySpec> strategies;
    std::string reference;  // a strategy's name; empty: the first
    double wtpFrom = 0, wtpTo = 100000, wtpStep = 1000;
    std::optional<CePopulation> population;

    bool operator==(const CeChoices&) const = default;
};

// The first problem of the choices as a sentence, empty when they can be
// analysed: fewer than two strategies, a strategy without a name or an
// output, a name given twice, an unknown reference, a bad grid or
// population. `outputs` (when not empty) are the run's output names, which
// the strategies' outputs must be among.
std::string ceChoicesProblem(const CeChoices& choices, const std::vector<std::string>& outputs = {});

// The reference's position among the strategies (0 when it names none).
std::size_t ceReferenceIndex(const CeChoices& choices);

// Strategies guessed from output names that pair a cost with an effect of
// the same strategy: "Cost new treatment" with "Life years new treatment"
// (or "QALYs ...", "Effect ..."); the cost is the output whose name starts
// or ends with "cost" (any case), the effect another output that ends (or
// starts) with the same remaining words and names no cost; an
// "Incremental cost" or a cost "difference" is no strategy. Empty when fewer
// than two pairs are found.
std::vector<CeStrategySpec> guessCeStrategies(const std::vector<std::string>& outputs);

// The analysis of every run's results, as quorix-run makes it.
struct CeResults {
    std::vector<CeAnalysis> runs;                     // one per run
    std::vector<std::vector<CeStrategy>> strategies;  // their values per run (the CE plane)
    std::optional<double> populationFactor;           // with a population
};

// Throws std::invalid_argument with the choices' problem, EUnknownOutput,
// and the analysis's std::invalid_argument (values that are not numbers).
CeResults analyseCostEffectiveness(const std::vector<const shared::TResultRec*>& runs, const CeChoices& choices);

}  // namespace quorix::controller
