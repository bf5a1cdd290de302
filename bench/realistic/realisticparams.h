#pragma once
// The realistic benchmark model, one set of numbers for the workbook
// generator and for the same model written by hand.
//
// A chronic disease followed from age 60 in yearly cycles through the states
// Well, Sick, Severe and Dead, under standard care and one or more
// treatments that slow progression (a hazard ratio) for a number of years,
// at a yearly drug cost and the risk of an adverse event at their start.
// Death is the background mortality of a life table (by age, men and women
// mixed), raised by hazard ratios when sick or severe; progression grows
// with age. Costs and QALYs are discounted with the half-cycle correction.
#include <string>
#include <vector>

namespace quorix::bench::realistic {

// How an input is drawn: its formula on the Inputs sheet is
//   beta          QxBeta(alpha1, alpha2)
//   gamma         QxGamma(shape, scale)
//   lognormal     QxLognormal(mean, stdev)
//   normal        QxNormal(mu, sigma)
//   normalFloor0  MAX(0, QxNormal(mu, sigma))
//   hazardRatio   EXP(QxNormal(LN(hazard ratio), standard error of its log))
enum class Form { beta, gamma, lognormal, normal, normalFloor0, hazardRatio };

struct Input {
    std::string name;   // for reading the model: p_ws, c_sick, hr_1 ...
    std::string label;  // its caption on the Inputs sheet
    Form form;
    double p1, p2;
};

// The common inputs, in the order of the Inputs sheet (the order of the
// draws); the hand-written model reads them by these positions.
enum CommonInput {
    p_ws, p_sv, p_sw, hr_death_sick, hr_death_severe, age_coef,
    c_well, c_sick, c_severe, c_event, u_well, u_sick, u_severe, u_event, u_ae,
    kCommonInputs
};
// After them, three per treatment: its hazard ratio of progression, the
// probability and the cost of an adverse event.
inline constexpr int kInputsPerTreatment = 3;

struct Shape {
    int strategies = 3;  // standard care and strategies - 1 treatments, a sheet each
    int cycles = 60;
};
inline constexpr int kMaxStrategies = 100;
inline constexpr int kMaxCycles = 5000;

// The fixed numbers of a treatment (strategy 1 on; strategy 0 is standard care).
struct Treatment {
    double drugCost;  // per year on treatment
    int years;        // on treatment from the start
};

std::string strategyName(int strategy);
Treatment treatment(int strategy);
// Every input of a model of `strategies` strategies, in the order of the draws.
std::vector<Input> modelInputs(int strategies);

inline constexpr double kStartAge = 60;
inline constexpr double kShareMale = 0.55;
inline constexpr double kDiscountCosts = 0.035;
inline constexpr double kDiscountQalys = 0.035;
inline constexpr double kWillingnessToPay = 30000;

// The life table: annual mortality rates of men and women aged 0 to 110
// (older ages take the last row's rates).
inline constexpr int kLifeTableRows = 111;
double maleMortality(int age);
double femaleMortality(int age);

// The outputs, in the order the hand-written model gives them: the cost and
// the QALYs of each strategy, then each treatment's incremental net
// monetary benefit over standard care.
std::vector<std::string> outputNames(int strategies);

}  // namespace quorix::bench::realistic
