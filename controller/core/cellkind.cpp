#include "controller/core/cellkind.h"

#include <algorithm>
#include <iterator>

#include "controller/core/formulacalls.h"

namespace quorix::controller {
namespace {

// The worksheet functions that sample, without their "Qx", in lower case.
constexpr std::string_view kSampling[] {
    "bernoulli", "beta", "beta4", "binomial", "chi2", "corrnormal", "corrnormalcom", "delaporte", "dice",
    "dirichlet", "dirichletcom", "dirichletcorr", "dirichletcorrin", "dirichletcorrout", "empirical", "erlang",
    "exponential", "gamma", "geometric", "hypergeometric", "inversegaussian", "logistic", "loglogistic",
    "lognormal", "lognormal2", "multinomial", "multinomialcom", "multinomialcorr", "multinomialcorrin",
    "multinomialcorrout", "negbinomial", "nonparam", "nonparamcom", "normal", "pareto", "pearson5", "pearson6",
    "pert", "poisson", "polya", "randomise", "randomisecom", "rankcorr", "rankcorrcom", "rayleigh", "studentst",
    "survival", "survival2", "triangle", "truncate", "uniform", "uniform01", "weibull"};

}  // namespace

CellKind cellKind(std::string_view formula) {
    bool random = false;
    bool output = false;
    forEachQxCall(formula, [&](std::string_view name) {
        if (name == "output" || name == "runoutput") output = true;
        else if (std::ranges::find(kSampling, name) != std::end(kSampling)) random = true;
        return !output;
    });
    if (output) return CellKind::output;
    return random ? CellKind::random : CellKind::plain;
}

}  // namespace quorix::controller
