#pragma once
// The check that a benchmark workbook and its hand-written twin are the same
// model: quorix-run's first iterations against the twin's, both drawing from
// seed 1.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/handmodel.h"
#include "bench/support/wholerun.h"

namespace quorix::bench {

inline constexpr int kCheckIterations = 5;

// Runs quorix-run for kCheckIterations and compares each output of its
// outputs.csv, found by the name in outputNames, with the value at the same
// place of each next(), to 1e-9 relative. The generator is seeded with 1
// before next() is first called. Ends the program naming the first
// difference.
void checkFirstIterations(const WholeRun& run, const std::vector<std::string>& outputNames,
                          const std::function<std::vector<double>()>& next);

// The same for a Model built from args after the generator is seeded: its
// iterate() gives the outputs in the order of outputNames.
template <class Model, class... Args>
void checkSameModel(const WholeRun& run, const std::vector<std::string>& outputNames, const Args&... args) {
    std::optional<Model> model;
    checkFirstIterations(run, outputNames, [&] {
        if (!model) model.emplace(args...);
        const auto& out = model->iterate();
        return std::vector<double>(out.begin(), out.end());
    });
}

}  // namespace quorix::bench
