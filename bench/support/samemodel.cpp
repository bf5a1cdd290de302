#include "bench/support/samemodel.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorix::bench {

namespace {

// The fields of one line of a CSV file, quotes removed.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

void checkFirstIterations(const WholeRun& run, const std::vector<std::string>& outputNames,
                          const std::function<std::vector<double>()>& next) {
    const std::filesystem::path csv = run.dir / "check";
    run.run(kCheckIterations, {"--csv", csv.string(), "--overwrite"});
    std::ifstream in(csv / "outputs.csv");
    std::string line;
    if (!std::getline(in, line)) fail(run.program, "quorix-run wrote no " + (csv / "outputs.csv").string());
    const std::vector<std::string> header = csvFields(line);
    std::vector<std::size_t> columns;
    for (const std::string& name : outputNames) {
        std::size_t at = 0;
        while (at < header.size() && header[at] != name) ++at;
        if (at == header.size()) fail(run.program, "quorix-run's outputs.csv has no output \"" + name + "\"");
        columns.push_back(at);
    }
    seedGenerator(1);
    for (int i = 0; i < kCheckIterations; ++i) {
        const std::vector<double> expected = next();
        if (!std::getline(in, line))
            fail(run.program, "quorix-run wrote fewer than " + std::to_string(kCheckIterations) + " iterations");
        const std::vector<std::string> fields = csvFields(line);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::string field = columns[k] < fields.size() ? fields[columns[k]] : std::string();
            const double got = std::strtod(field.c_str(), nullptr);
            const double want = expected[k];
            if (field.empty() || !(std::fabs(got - want) <= 1e-9 * std::fabs(want))) {
                std::ostringstream what;
                what.precision(17);
                what << "iteration " << i + 1 << ", " << outputNames[k] << ": quorix-run gives " << field
                     << ", the hand-written model " << want;
                fail(run.program, what.str());
            }
        }
    }
}

}  // namespace quorix::bench
