#include "controller/core/optisettings.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace quorix::controller {

namespace {

using S = OptimisationSettings;

const std::vector<OptiSettingField> kQuasiNewton {
    {"tolerance", "Tolerance", false, &S::qnTolerance},
    {"max-tries", "Maximum tries", true, &S::qnMaxTries},
};
const std::vector<OptiSettingField> kSimplex {
    {"initial-simplex", "Initial simplex", false, &S::amInitialSimplex},
    {"tolerance", "Tolerance", false, &S::amTolerance},
    {"max-tries", "Maximum tries", true, &S::amMaxTries},
    {"noise-tolerance", "Noise tolerance", false, &S::amNoiseTolerance},
};
const std::vector<OptiSettingField> kAnnealing {
    {"initial-simplex", "Initial simplex", false, &S::saInitialSimplex},
    {"temperature", "Starting temperature", false, &S::saTemperature},
    {"cooling", "Cooling factor", false, &S::saCooling},
    {"tolerance", "Tolerance", false, &S::saTolerance},
    {"max-tries", "Maximum tries", true, &S::saMaxTries},
};
const std::vector<OptiSettingField> kCrossEntropy {
    {"elite", "Proportion Elite ", false, &S::ceElite},
    {"variance-threshold", "Variance threshold", false, &S::ceVarianceThreshold},
    {"sample-size", "Sample size", true, &S::ceSampleSize},
    {"cov", "Coefficient of variation", false, &S::ceCoefficientOfVariation},
    {"max-tries", "Maximum tries", true, &S::ceMaxTries},
};

// The locale's decimal separator, so that texts convert as the user typed them.
std::string withLocaleSeparator(std::string text) {
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && point[0] != '\0' && point[0] != '.')
        for (char& c : text)
            if (c == '.') c = point[0];
    return text;
}

}  // namespace

const std::vector<OptiSettingField>& optiSettingFields(OptiMethod method) {
    switch (method) {
    case OptiMethod::quasiNewton: return kQuasiNewton;
    case OptiMethod::simplex: return kSimplex;
    case OptiMethod::annealing: return kAnnealing;
    case OptiMethod::crossEntropy: return kCrossEntropy;
    }
    return kQuasiNewton;
}

double optiReal(const std::string& text) {
    const std::string local = withLocaleSeparator(text);
    char* end = nullptr;
    errno = 0;
    const double v = local.empty() ? 0.0 : std::strtod(local.c_str(), &end);
    if (local.empty() || end == local.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v) ||
        local.find_first_of(" \t\n") != std::string::npos)
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return v;
}

std::int32_t optiInteger(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long v = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE ||
        text.find_first_of(" \t\n") != std::string::npos || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(v);
}

void applyOptimisationSettings(shared::TControlRec& rec, const OptimisationSettings& s) {
    shared::Toptiblock b = rec.optiblock;
    b.setOptimethod(static_cast<std::int16_t>(s.method));
    b.setFirstitonly(s.firstIterationOnly);
    switch (s.method) {
    case OptiMethod::quasiNewton:
        b.setQntol(optiReal(s.qnTolerance));
        b.setQnmaxit(optiInteger(s.qnMaxTries));
        break;
    case OptiMethod::simplex:
        b.setAmsimplex(optiReal(s.amInitialSimplex));
        b.setAmtol(optiReal(s.amTolerance));
        b.setAmmaxit(optiInteger(s.amMaxTries));
        b.setAmstoch(s.amNoisy);
        b.setAmstochtol(optiReal(s.amNoiseTolerance));
        break;
    case OptiMethod::annealing:
        b.setSasimplex(optiReal(s.saInitialSimplex));
        b.setSatemp(optiReal(s.saTemperature));
        b.setSacool(optiReal(s.saCooling));
        b.setSatol(optiReal(s.saTolerance));
        b.setSamaxit(optiInteger(s.saMaxTries));
        break;
    case OptiMethod::crossEntropy:
        b.setCeelite(optiReal(s.ceElite));
        b.setCevarthres(optiReal(s.ceVarianceThreshold));
        b.setCesample(optiInteger(s.ceSampleSize));
        b.setCecov(optiReal(s.ceCoefficientOfVariation));
        b.setCemaxit(optiInteger(s.ceMaxTries));
        break;
    }
    rec.optiblock = b;
}

}  // namespace quorix::controller

namespace quorix::controller {

std::string optiRangeProblem(const OptiSettingField& field, double value, const std::string& name) {
    const std::string key = field.key;
    if ((key == "max-tries" || key == "sample-size") && value < 1) return name + " must be at least 1";
    if (key == "cooling" && !(value > 0 && value <= 1))
        return name + " must lie in (0, 1]: a factor of 0 or less never cools and the run would not end";
    if (key == "elite" && !(value > 0 && value <= 1)) return name + " must lie in (0, 1]";
    if ((key == "cov" || key == "initial-simplex") && !(value > 0)) return name + " must be greater than 0";
    return {};
}

std::string optimisationProblem(const OptimisationSettings& settings) {
    try {
        shared::TControlRec probe;
        applyOptimisationSettings(probe, settings);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    for (const auto& field : optiSettingFields(settings.method)) {
        const std::string& text = settings.*(field.text);
        const double value = field.integer ? optiInteger(text) : optiReal(text);
        std::string label = field.label;
        while (label.back() == ' ') label.pop_back();  // "Proportion Elite "
        if (auto problem = optiRangeProblem(field, value, "\"" + label + "\""); !problem.empty()) return problem;
    }
    return {};
}

}  // namespace quorix::controller
