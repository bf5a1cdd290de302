#include "bench/realistic/handwritten.h"

#include <cmath>

#include "addin/random/variates.h"

namespace quorix::bench::realistic {

namespace {

// VLOOKUP(age, ..., TRUE) and MATCH(age, ..., 1) on the ages 0, 1, ...: the
// last row whose age is not above `age`.
int lifeTableRow(double age) {
    int row = 0;
    while (row + 1 < kLifeTableRows && row + 1 <= age) ++row;
    return row;
}

}  // namespace

HandWrittenModel::HandWrittenModel(const Shape& shape) : shape_(shape), inputs_(modelInputs(shape.strategies)) {
    for (const Input& in : inputs_) {
        if (in.form == Form::lognormal)
            logParams_.push_back(lognormalOfMeanStdev(in.p1, in.p2));
        else if (in.form == Form::hazardRatio)
            logParams_.push_back({std::log(in.p1), in.p2});
        else
            logParams_.push_back({});
    }
    const auto cycles = static_cast<std::size_t>(shape.cycles) + 1;
    for (std::size_t t = 0; t < cycles; ++t) {
        const double age = kStartAge + static_cast<double>(t);
        const int row = lifeTableRow(age);
        const double rate = kShareMale * maleMortality(row) + (1 - kShareMale) * femaleMortality(row);
        age_.push_back(age);
        deathRate_.push_back(rate);
        pDeathWell_.push_back(1 - std::exp(-rate));
        halfCycle_.push_back(t == 0 || t == cycles - 1 ? 0.5 : 1);
        discountCosts_.push_back(1 / std::pow(1 + kDiscountCosts, static_cast<double>(t)));
        discountQalys_.push_back(1 / std::pow(1 + kDiscountQalys, static_cast<double>(t)));
    }
    draws_.resize(inputs_.size());
    ageFactor_.resize(cycles);
    pDeathSick_.resize(cycles);
    pDeathSevere_.resize(cycles);
    cost_.resize(static_cast<std::size_t>(shape.strategies));
    qalys_.resize(static_cast<std::size_t>(shape.strategies));
    outputs_.resize(outputNames(shape.strategies).size());
}

const std::vector<double>& HandWrittenModel::iterate() {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        const Input& in = inputs_[i];
        switch (in.form) {
            case Form::beta: draws_[i] = random::ranbeta(in.p1, in.p2); break;
            case Form::gamma: draws_[i] = random::rangamma(in.p1, in.p2); break;
            case Form::lognormal: draws_[i] = random::ranlognormal(logParams_[i].mu, logParams_[i].sigma); break;
            case Form::normal: draws_[i] = random::rannormal(in.p1, in.p2); break;
            case Form::normalFloor0: draws_[i] = std::fmax(0, random::rannormal(in.p1, in.p2)); break;
            case Form::hazardRatio: draws_[i] = std::exp(random::rannormal(logParams_[i].mu, logParams_[i].sigma)); break;
        }
    }
    const double* v = draws_.data();
    const double rateWs = -std::log(1 - v[p_ws]), rateSv = -std::log(1 - v[p_sv]), pSw = v[p_sw];
    const std::size_t cycles = ageFactor_.size();
    for (std::size_t t = 0; t < cycles; ++t) {
        ageFactor_[t] = std::exp(v[age_coef] * (age_[t] - kStartAge));
        pDeathSick_[t] = 1 - std::exp(-deathRate_[t] * v[hr_death_sick]);
        pDeathSevere_[t] = 1 - std::exp(-deathRate_[t] * v[hr_death_severe]);
    }

    for (std::size_t k = 0; k < cost_.size(); ++k) {
        double hr = 1, drugCost = 0, years = 0, aeCost = 0, aeQalys = 0;
        if (k > 0) {
            const double* own = v + kCommonInputs + (k - 1) * kInputsPerTreatment;
            const Treatment tr = treatment(static_cast<int>(k));
            hr = own[0], drugCost = tr.drugCost, years = tr.years;
            aeCost = own[1] * own[2], aeQalys = own[1] * v[u_ae];
        }
        double well = 1, sick = 0, severe = 0, dead = 0, events = 0;
        double pWs = 0, pSv = 0, pDw = 0, pDs = 0, pDv = 0;  // the cycle before's
        double cost = 0, qalys = 0;
        for (std::size_t t = 0; t < cycles; ++t) {
            if (t > 0) {
                const double nWell = well * (1 - pDw) * (1 - pWs) + sick * (1 - pDs) * pSw;
                const double nSick = well * (1 - pDw) * pWs + sick * (1 - pDs) * (1 - pSw - pSv);
                const double nSevere = sick * (1 - pDs) * pSv + severe * (1 - pDv);
                const double nDead = dead + well * pDw + sick * pDs + severe * pDv;
                events = sick * (1 - pDs) * pSv;
                well = nWell, sick = nSick, severe = nSevere, dead = nDead;
            }
            const double onTreatment = years > 0 && static_cast<double>(t) < years ? 1 : 0;
            const double factor = ageFactor_[t] * (onTreatment == 1 ? hr : 1);
            pWs = 1 - std::exp(-rateWs * factor);
            pSv = std::fmin(1 - pSw, 1 - std::exp(-rateSv * factor));
            pDw = pDeathWell_[t], pDs = pDeathSick_[t], pDv = pDeathSevere_[t];
            const double cycleCost = well * v[c_well] + sick * v[c_sick] + severe * v[c_severe] +
                                     onTreatment * drugCost * (well + sick) + events * v[c_event];
            const double cycleQalys = well * v[u_well] + sick * v[u_sick] + severe * v[u_severe] - events * v[u_event];
            cost += cycleCost * halfCycle_[t] * discountCosts_[t];
            qalys += cycleQalys * halfCycle_[t] * discountQalys_[t];
        }
        cost_[k] = cost + aeCost;
        qalys_[k] = qalys - aeQalys;
    }

    std::size_t o = 0;
    for (std::size_t k = 0; k < cost_.size(); ++k) outputs_[o++] = cost_[k], outputs_[o++] = qalys_[k];
    for (std::size_t k = 1; k < cost_.size(); ++k)
        outputs_[o++] = (qalys_[k] - qalys_[0]) * kWillingnessToPay - (cost_[k] - cost_[0]);
    return outputs_;
}

}  // namespace quorix::bench::realistic
