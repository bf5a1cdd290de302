#include "cli/reportoptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/wholenumber.h"

namespace quorix::cli {

void addReportOptions(CLI::App& app, ReportArgs& args) {
    app.add_option("--report", args.htmlFile,
                   "Write the run as one self-contained HTML page: run report, summary with percentiles, histograms, "
                   "convergence plots and, with --strategy, the cost-effectiveness charts")
        ->type_name("FILE.html");
    app.add_option("--plots", args.plotsDir, "Write each chart of the report as an SVG file in this folder")
        ->type_name("DIR");
    app.add_option("--percentiles", args.percentiles, "Percentiles of the report's summary (default 5,25,50,75,95)")
        ->type_name("P,P,...");
}

std::string checkReportOptions(const ReportArgs& args, ReportOptions& options) {
    options.htmlFile = args.htmlFile;
    options.plotsDir = args.plotsDir;
    if (args.percentiles.empty()) return {};
    options.percentiles.clear();
    std::size_t start = 0;
    while (start <= args.percentiles.size()) {
        const auto comma = std::min(args.percentiles.find(',', start), args.percentiles.size());
        const std::string item = args.percentiles.substr(start, comma - start);
        const auto p = wholeNumber<double>(item);
        if (!p || !(*p >= 0 && *p <= 100))
            return "--percentiles: expected numbers from 0 to 100 separated by commas; got '" + args.percentiles + "'";
        options.percentiles.push_back(*p);
        start = comma + 1;
    }
    if (!options.enabled()) return "--percentiles applies to --report";
    return {};
}

}  // namespace quorix::cli
