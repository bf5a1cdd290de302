#pragma once
// The optimisation settings of the controller ("Optimization" in the main
// window): which QxMinimize name to minimise, the method and its settings,
// the re-starts, and how they go into the control record's optimisation
// block.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/memmap/controlrec.h"

namespace quorix::controller {

enum class OptiMethod : std::int16_t { quasiNewton = 0, simplex = 1, annealing = 2, crossEntropy = 3 };

// The settings as the controller's fields hold them: texts, converted when a
// run starts.
struct OptimisationSettings {
    std::string name;  // "Name of QxMinimize function"
    OptiMethod method = OptiMethod::quasiNewton;
    std::int32_t restarts = 0;
    bool firstIterationOnly = false;  // "First iteration only"

    std::string qnTolerance = "0.05";
    std::string qnMaxTries = "500";

    std::string amInitialSimplex = "0.1";
    std::string amTolerance = "0.01";
    std::string amMaxTries = "500";
    bool amNoisy = false;  // "Noisy optimisation"
    std::string amNoiseTolerance = "0.0001";

    std::string saInitialSimplex = "0.1";
    std::string saTemperature = "10000";
    std::string saCooling = "0.1";
    std::string saTolerance = "0.01";
    std::string saMaxTries = "500";

    std::string ceElite = "0.1";
    std::string ceVarianceThreshold = "0.01";
    std::string ceSampleSize = "150";
    std::string ceCoefficientOfVariation = "1";
    std::string ceMaxTries = "100";
};

// One setting of a method: its key on quorix-run's command line, its label
// in the controller, and where its text is kept.
struct OptiSettingField {
    const char* key;
    const char* label;
    bool integer;
    std::string OptimisationSettings::*text;
};

// The settings of a method, in the controller's order.
const std::vector<OptiSettingField>& optiSettingFields(OptiMethod method);

// The conversions of a setting's text; a text that is not a number throws
// std::invalid_argument with the standard message ("'abc' is not a valid
// floating point value", "... integer value").
double optiReal(const std::string& text);
std::int32_t optiInteger(const std::string& text);

// Writes optimethod, firstitonly and the chosen method's settings into the
// record's optimisation block; bytes other methods use keep their values.
// Throws std::invalid_argument (above) before anything is written.
void applyOptimisationSettings(shared::TControlRec& rec, const OptimisationSettings& settings);

}  // namespace quorix::controller

namespace quorix::controller {

// A setting's value that converts but cannot give a run that ends or makes
// sense (a cooling factor of 0 never cools, a sample of 0 has no elite),
// named `name` in the text; empty when the value is usable.
std::string optiRangeProblem(const OptiSettingField& field, double value, const std::string& name);

// The conversion error of the first setting of the chosen method that is not
// a number, else the range problem of the first that is out of range (named
// by its label); empty when all are usable.
std::string optimisationProblem(const OptimisationSettings& settings);

}  // namespace quorix::controller
