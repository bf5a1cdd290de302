#include "bench/cohort/handwritten.h"

#include <cmath>

#include "addin/random/variates.h"
#include "bench/cohort/cohortparams.h"

namespace quorix::bench::cohort {

HandWrittenModel::HandWrittenModel() {
    for (const Input& in : kInputs)
        if (in.family == Family::lognormal) lognormal_ = lognormalOfMeanStdev(in.p1, in.p2);
}

Outputs HandWrittenModel::iterate() {
    std::array<double, kInputs.size()> v;
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
        const Input& in = kInputs[i];
        switch (in.family) {
            case Family::beta: v[i] = random::ranbeta(in.p1, in.p2); break;
            case Family::lognormal: v[i] = random::ranlognormal(lognormal_.mu, lognormal_.sigma); break;
            case Family::gamma: v[i] = random::rangamma(in.p1, in.p2); break;
        }
    }
    const double p_ws = v[0], p_wd = v[1], p_sw = v[2], p_sv = v[3], p_sd = v[4], p_vs = v[5], p_vd = v[6];
    const double rr = v[7], c_well = v[8], c_sick = v[9], c_severe = v[10], c_treat = v[11];
    const double u_well = v[12], u_sick = v[13], u_severe = v[14], u_dec = v[15];
    const double p_ws_new = std::fmin(p_ws * rr, 1 - p_wd);
    const double p_sv_new = std::fmin(p_sv * rr, 1 - p_sw - p_sd);

    double b = 1, c = 0, d = 0, e = 0;  // standard care: Well, Sick, Severe, Dead
    double f = 1, g = 0, h = 0, k = 0;  // new treatment
    double costStd = 0, costNew = 0, qalyStd = 0, qalyNew = 0;
    for (int t = 0; t <= kCycles; ++t) {
        if (t > 0) {
            const double b1 = b * (1 - p_ws - p_wd) + c * p_sw;
            const double c1 = b * p_ws + c * (1 - p_sw - p_sv - p_sd) + d * p_vs;
            const double d1 = c * p_sv + d * (1 - p_vs - p_vd);
            const double e1 = e + b * p_wd + c * p_sd + d * p_vd;
            const double f1 = f * (1 - p_ws_new - p_wd) + g * p_sw;
            const double g1 = f * p_ws_new + g * (1 - p_sw - p_sv_new - p_sd) + h * p_vs;
            const double h1 = g * p_sv_new + h * (1 - p_vs - p_vd);
            const double k1 = k + f * p_wd + g * p_sd + h * p_vd;
            b = b1, c = c1, d = d1, e = e1, f = f1, g = g1, h = h1, k = k1;
        }
        const double half = (t == 0 || t == kCycles) ? 0.5 : 1;
        costStd += half * (b * c_well + c * c_sick + d * c_severe) / std::pow(1 + kDiscountCosts, t);
        costNew += half * (f * c_well + g * c_sick + h * c_severe + (f + g) * c_treat) / std::pow(1 + kDiscountCosts, t);
        qalyStd += half * (b * u_well + c * u_sick + d * u_severe) / std::pow(1 + kDiscountQalys, t);
        qalyNew += half * (f * (u_well - u_dec) + g * (u_sick - u_dec) + h * u_severe) / std::pow(1 + kDiscountQalys, t);
    }
    (void)e;
    (void)k;
    return {costStd, costNew, qalyStd, qalyNew, costNew - costStd, qalyNew - qalyStd};
}

}  // namespace quorix::bench::cohort
