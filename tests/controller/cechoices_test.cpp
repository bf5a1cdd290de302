// The cost-effectiveness window's core: checking the choices, guessing the
// strategies from output names, and analysing every run as quorix-run does.
#include <gtest/gtest.h>

#include <functional>

#include "controller/core/cechoices.h"
#include "controller/core/optisettings.h"

namespace c = quorix::controller;

namespace {

c::CeChoices twoStrategies() {
    c::CeChoices ch;
    ch.strategies = {{"A", "Cost A", "Effect A"}, {"B", "Cost B", "Effect B"}};
    ch.wtpFrom = 0;
    ch.wtpTo = 100;
    ch.wtpStep = 50;
    return ch;
}

quorix::shared::TResultRec record(std::vector<std::string> names, std::vector<std::vector<double>> values) {
    quorix::shared::TResultRec rec;
    rec.totvar = static_cast<std::int32_t>(names.size());
    rec.totit = static_cast<std::int32_t>(values.front().size());
    rec.varnames = std::move(names);
    for (auto& v : values) rec.varvalues.emplace_back(v.begin(), v.end());
    return rec;
}

}  // namespace

TEST(CeChoices, ProblemsNameWhatIsWrong) {
    const std::vector<std::string> outputs {"Cost A", "Effect A", "Cost B", "Effect B"};
    EXPECT_EQ(c::ceChoicesProblem(twoStrategies(), outputs), "");
    const struct {
        const char* mention;
        std::function<void(c::CeChoices&)> change;
    } cases[] = {
        {"at least two strategies", [](c::CeChoices& ch) { ch.strategies.pop_back(); }},
        {"Strategy 2 has no name", [](c::CeChoices& ch) { ch.strategies[1].name = " "; }},
        {"needs a cost output and an effect output", [](c::CeChoices& ch) { ch.strategies[0].effectOutput.clear(); }},
        {"\"A\" is given twice", [](c::CeChoices& ch) { ch.strategies[1].name = "A"; }},
        {"the output \"Cost C\", which the run does not have", [](c::CeChoices& ch) { ch.strategies[1].costOutput = "Cost C"; }},
        {"No strategy is named \"C\"", [](c::CeChoices& ch) { ch.reference = "C"; }},
        {"Willingness to pay", [](c::CeChoices& ch) { ch.wtpStep = 0; }},
        {"at most 10001", [](c::CeChoices& ch) { ch.wtpTo = 1e5; ch.wtpStep = 1; }},
        {"Population", [](c::CeChoices& ch) { ch.population = c::CePopulation {1000, 0, 0}; }},
    };
    for (const auto& k : cases) {
        auto ch = twoStrategies();
        k.change(ch);
        EXPECT_NE(c::ceChoicesProblem(ch, outputs).find(k.mention), std::string::npos)
            << k.mention << ": " << c::ceChoicesProblem(ch, outputs);
    }
}

TEST(CeChoices, StrategiesAreGuessedFromCostAndEffectNames) {
    const auto guess = c::guessCeStrategies({"Cost standard care", "Cost new treatment", "Life years standard care",
                                             "Life years new treatment", "Incremental cost", "Incremental life years",
                                             "Net monetary benefit"});
    ASSERT_EQ(guess.size(), 2u);
    EXPECT_EQ(guess[0].name, "Standard care");
    EXPECT_EQ(guess[0].costOutput, "Cost standard care");
    EXPECT_EQ(guess[0].effectOutput, "Life years standard care");
    EXPECT_EQ(guess[1].name, "New treatment");
    EXPECT_EQ(guess[1].effectOutput, "Life years new treatment");
    // Names with the strategy first; a cost alone guesses nothing.
    const auto front = c::guessCeStrategies({"Drug X QALYs", "Drug X cost", "Drug Y cost", "Drug Y QALYs"});
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0].name, "Drug X");
    EXPECT_EQ(front[0].effectOutput, "Drug X QALYs");
    EXPECT_TRUE(c::guessCeStrategies({"Total cost", "Duration"}).empty());
    EXPECT_TRUE(c::guessCeStrategies({"Costly", "Effectly"}).empty());
}

TEST(CeChoices, EveryRunIsAnalysedAsTheCoreAnalysesOne) {
    const auto run1 = record({"Cost A", "Effect A", "Cost B", "Effect B"}, {{1, 2, 3, 4}, {1, 1, 2, 2}, {5, 6, 7, 8}, {2, 2, 3, 3}});
    const auto run2 = record({"Cost A", "Effect A", "Cost B", "Effect B"}, {{2, 2}, {1, 1}, {1, 1}, {2, 2}});
    auto ch = twoStrategies();
    ch.reference = "B";
    ch.population = c::CePopulation {100, 2, 0};
    const auto results = c::analyseCostEffectiveness({&run1, &run2}, ch);
    ASSERT_EQ(results.runs.size(), 2u);
    ASSERT_TRUE(results.populationFactor.has_value());
    EXPECT_DOUBLE_EQ(*results.populationFactor, 200.0);
    const auto expected = c::analyseRun(c::ceStrategiesFromRecord(run1, ch.strategies), 1, {0, 50, 100}, 1);
    const auto& got = results.runs[0];
    EXPECT_EQ(got.table.reference, 1u);
    ASSERT_EQ(got.curve.size(), 3u);
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(got.table.rows[j].meanCost, expected.table.rows[j].meanCost);
        EXPECT_EQ(got.table.rows[j].incEffect, expected.table.rows[j].incEffect);
        EXPECT_EQ(got.curve[2].probability[j], expected.curve[2].probability[j]);
    }
    EXPECT_EQ(got.curve[1].evpi, expected.curve[1].evpi);
    // Run 2: B costs less and does more, A is dominated.
    EXPECT_EQ(results.runs[1].run, 2);
    EXPECT_EQ(results.runs[1].table.rows[0].status, c::CeStatus::dominated);
    EXPECT_EQ(results.strategies[1][1].effects, (std::vector<double> {2, 2}));

    ch.strategies[1].effectOutput = "Effect C";
    EXPECT_THROW(c::analyseCostEffectiveness({&run1}, ch), c::EUnknownOutput);
    ch.strategies.pop_back();
    EXPECT_THROW(c::analyseCostEffectiveness({&run1}, ch), std::invalid_argument);
}

TEST(OptimisationSettings, ValuesThatCannotEndARunAreRefusedByTheirLabel) {
    c::OptimisationSettings s;
    EXPECT_EQ(c::optimisationProblem(s), "");
    s.method = c::OptiMethod::annealing;
    s.saCooling = "0";
    EXPECT_EQ(c::optimisationProblem(s).rfind("\"Cooling factor\" must lie in (0, 1]", 0), 0u) << c::optimisationProblem(s);
    s.saCooling = "x";
    EXPECT_EQ(c::optimisationProblem(s), "'x' is not a valid floating point value");
    s.method = c::OptiMethod::crossEntropy;
    s.ceElite = "1.5";
    EXPECT_EQ(c::optimisationProblem(s), "\"Proportion Elite\" must lie in (0, 1]");
    s.ceElite = "0.1";
    s.ceSampleSize = "0";
    EXPECT_EQ(c::optimisationProblem(s), "\"Sample size\" must be at least 1");
    // Another method's settings do not matter.
    s.method = c::OptiMethod::quasiNewton;
    EXPECT_EQ(c::optimisationProblem(s), "");
}
