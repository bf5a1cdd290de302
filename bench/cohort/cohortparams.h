#pragma once
// The benchmark cohort model, one table for the workbook generator and for
// the same model written by hand, so that both hold the same numbers.
//
// Two strategies (standard care, new treatment) followed over 40 yearly
// cycles in a Markov cohort with the states Well, Sick, Severe and Dead.
// Sixteen uncertain inputs: seven transition probabilities (beta), the
// relative risk of progression under the new treatment (lognormal, applied
// to Well->Sick and Sick->Severe), four annual costs (gamma) and four
// utilities (beta; the last one a decrement while on treatment). Costs and
// QALYs are discounted per cycle with the half-cycle correction (weight 0.5
// on the first and the last trace row).
#include <array>

namespace quorix::bench::cohort {

enum class Family { beta, lognormal, gamma };

struct Input {
    const char* name;   // the workbook's defined name
    const char* label;  // its caption
    Family family;
    double p1, p2;      // beta: alpha1, alpha2; lognormal: mean, stdev; gamma: shape, scale
};

// In the order of the Parameters sheet, which is the order of the draws.
inline constexpr std::array<Input, 16> kInputs {{
    {"p_ws", "Annual probability Well -> Sick", Family::beta, 40, 360},
    {"p_wd", "Annual probability Well -> Dead", Family::beta, 10, 990},
    {"p_sw", "Annual probability Sick -> Well", Family::beta, 30, 170},
    {"p_sv", "Annual probability Sick -> Severe", Family::beta, 25, 225},
    {"p_sd", "Annual probability Sick -> Dead", Family::beta, 10, 190},
    {"p_vs", "Annual probability Severe -> Sick", Family::beta, 15, 135},
    {"p_vd", "Annual probability Severe -> Dead", Family::beta, 30, 120},
    {"rr", "Relative risk of progression, new treatment", Family::lognormal, 0.7, 0.1},
    {"c_well", "Annual cost when well", Family::gamma, 25, 20},
    {"c_sick", "Annual cost when sick", Family::gamma, 16, 250},
    {"c_severe", "Annual cost when severe", Family::gamma, 9, 1500},
    {"c_treat", "Annual cost of the new treatment", Family::gamma, 100, 12},
    {"u_well", "Utility when well", Family::beta, 85, 15},
    {"u_sick", "Utility when sick", Family::beta, 60, 40},
    {"u_severe", "Utility when severe", Family::beta, 30, 70},
    {"u_dec", "Utility decrement on treatment (well or sick)", Family::beta, 5, 195},
}};

inline constexpr int kCycles = 40;
inline constexpr double kDiscountCosts = 0.035;
inline constexpr double kDiscountQalys = 0.035;

// The outputs, in the order of the Results sheet.
inline constexpr std::array<const char*, 6> kOutputs {
    "Cost standard care", "Cost new treatment", "QALYs standard care",
    "QALYs new treatment", "Incremental cost", "Incremental QALYs",
};

}  // namespace quorix::bench::cohort
