#include "bench/realistic/realisticparams.h"

#include <array>
#include <cmath>

namespace quorix::bench::realistic {

namespace {

const std::array<Input, kCommonInputs> kCommon {{
    {"p_ws", "Annual probability Well -> Sick at age 60", Form::beta, 30, 570},
    {"p_sv", "Annual probability Sick -> Severe at age 60", Form::beta, 24, 176},
    {"p_sw", "Annual probability Sick -> Well", Form::beta, 20, 180},
    {"hr_death_sick", "Hazard ratio of death when sick", Form::lognormal, 1.5, 0.15},
    {"hr_death_severe", "Hazard ratio of death when severe", Form::lognormal, 3, 0.4},
    {"age_coef", "Log hazard of progression per year of age", Form::normal, 0.03, 0.005},
    {"c_well", "Annual cost when well", Form::gamma, 25, 12},
    {"c_sick", "Annual cost when sick", Form::gamma, 16, 150},
    {"c_severe", "Annual cost when severe", Form::gamma, 9, 1000},
    {"c_event", "Cost of a severe event", Form::gamma, 4, 3000},
    {"u_well", "Utility when well", Form::beta, 85, 15},
    {"u_sick", "Utility when sick", Form::beta, 65, 35},
    {"u_severe", "Utility when severe", Form::beta, 40, 60},
    {"u_event", "QALYs lost at a severe event", Form::normalFloor0, 0.1, 0.03},
    {"u_ae", "QALYs lost at an adverse event", Form::beta, 2, 98},
}};

// Gompertz-Makeham rates rounded to seven decimals, as a published table
// would print them.
double lifeTableRate(int age, double makeham, double gompertz, double growth, double infant) {
    const double rate = makeham + gompertz * std::exp(growth * age) + (age == 0 ? infant : 0);
    return std::round(rate * 1e7) / 1e7;
}

}  // namespace

std::string strategyName(int strategy) {
    if (strategy == 0) return "Standard care";
    if (strategy <= 26) return "Treatment " + std::string(1, static_cast<char>('A' + strategy - 1));
    return "Treatment " + std::to_string(strategy);
}

Treatment treatment(int strategy) {
    const int i = strategy - 1;
    return {1200.0 + 800.0 * (i % 5), 5 * (1 + i % 3)};
}

std::vector<Input> modelInputs(int strategies) {
    std::vector<Input> inputs(kCommon.begin(), kCommon.end());
    for (int s = 1; s < strategies; ++s) {
        const int i = s - 1;
        const std::string n = std::to_string(s), name = strategyName(s);
        inputs.push_back({"hr_" + n, "Hazard ratio of progression, " + name, Form::hazardRatio,
                          0.8 - 0.05 * (i % 6), 0.08 + 0.02 * (i % 3)});
        inputs.push_back({"p_ae_" + n, "Probability of an adverse event, " + name, Form::beta,
                          10.0 + 10 * (i % 3), 90.0 - 10 * (i % 3)});
        inputs.push_back({"c_ae_" + n, "Cost of an adverse event, " + name, Form::gamma, 9, 200.0 + 100 * (i % 4)});
    }
    return inputs;
}

double maleMortality(int age) { return lifeTableRate(age, 0.0004, 0.00002, 0.095, 0.004); }
double femaleMortality(int age) { return lifeTableRate(age, 0.0003, 0.000012, 0.097, 0.0035); }

std::vector<std::string> outputNames(int strategies) {
    std::vector<std::string> names;
    for (int s = 0; s < strategies; ++s) {
        names.push_back("Cost " + strategyName(s));
        names.push_back("QALYs " + strategyName(s));
    }
    for (int s = 1; s < strategies; ++s) names.push_back("Net benefit " + strategyName(s));
    return names;
}

}  // namespace quorix::bench::realistic
