// Compiled into quorix-host itself: the default add-in is looked for beside
// the program, and eval loads the add-ins before it recalculates.
#include "sheethost/automation/hostmain.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "sheethost/addins/enginehost.h"
#include "sheethost/automation/serve.h"
#include "sheethost/calc/engine.h"
#include "sheethost/cli/commands.h"
#include "sheethost/model/limits.h"

namespace quorix::sheethost::automation {

namespace {

constexpr const char* defaultAddin = "Quorixdll.so";

// Loads the add-ins into the engine of an eval command.
sheet::cli::EngineSetup addinSetup(const std::vector<std::string>& addinPaths) {
    return [addinPaths](sheet::Engine& engine) -> std::shared_ptr<void> {
        auto host = std::make_shared<addins::EngineHost>(engine);
        for (const auto& path : addinPaths) {
            try {
                host->loadAddin(path);
            } catch (const std::exception& e) {
                std::cerr << "quorix-host: " << e.what() << "\n";
            }
        }
        return host;
    };
}

// "--max-cells N" and the like: the host's limits (sheethost/model/limits.h).
bool limitOption(const std::string& name, const char* value, std::string& problem) {
    static const struct { const char* name; std::int64_t sheet::HostLimits::*field; } kOptions[] = {
        {"--max-cells", &sheet::HostLimits::workbookCells},
        {"--max-formulas", &sheet::HostLimits::formulas},
        {"--max-array-cells", &sheet::HostLimits::arrayFormulaCells},
        {"--max-range-cells", &sheet::HostLimits::rangeCells},
        {"--max-part-bytes", &sheet::HostLimits::partBytes}};
    for (const auto& o : kOptions) {
        if (name != o.name) continue;
        char* end = nullptr;
        errno = 0;
        const long long n = value ? std::strtoll(value, &end, 10) : 0;
        if (!value || *value == '\0' || *end != '\0' || errno != 0 || n < 1) {
            problem = name + " needs a positive whole number";
            return true;
        }
        sheet::hostLimits().*o.field = n;
        return true;
    }
    return false;
}

}  // namespace

int hostMain(int argc, char** argv) {
    std::vector<std::string> addinPaths;
    std::vector<std::string> rest;
    bool useDefault = true;
    bool watchFile = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string problem;
        if (a == "--addin" && i + 1 < argc) addinPaths.push_back(argv[++i]);
        else if (a.rfind("--addin=", 0) == 0) addinPaths.push_back(a.substr(8));
        else if (a == "--no-default-addin") useDefault = false;
        else if (a == "--no-watch") watchFile = false;
        else if (limitOption(a, i + 1 < argc ? argv[i + 1] : nullptr, problem)) {
            ++i;
            if (!problem.empty()) {
                std::cerr << "quorix-host: " << problem << "\n";
                return 2;
            }
        } else rest.push_back(a);
    }
    for (const auto& path : addinPaths) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            std::cerr << "quorix-host: add-in " << path << ": no such file\n";
            return 2;
        }
    }
    if (useDefault) {
        const auto candidate = std::filesystem::path(platform::moduleDir(reinterpret_cast<const void*>(&hostMain))) / defaultAddin;
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) addinPaths.insert(addinPaths.begin(), candidate.string());
    }
    if (rest.empty() || rest[0] == "-h" || rest[0] == "--help") {
        std::cout << "quorix-host: the spreadsheet host\n"
                     "  quorix-host [--addin PATH]... [--no-default-addin] [--no-watch] [--max-...] FILE\n"
                     "      serve FILE to automation clients until it is closed (docs/automation.md)\n"
                     "  quorix-host [--addin PATH]... [--no-default-addin] [--max-...] eval FILE [RANGE...] [--json]\n"
                     "      load FILE, recalculate it and print cell values\n"
                     "  quorix-host functions\n"
                     "      print the reference of built-in functions (docs/functions.md) as Markdown\n"
                     "  --addin PATH         load an add-in (repeatable)\n"
                     "  --no-default-addin   do not load Quorixdll.so from the program's folder\n"
                     "  --no-watch           do not reload FILE when another program saves it\n"
                     "  --max-cells N        cells one workbook may hold (default 20000000)\n"
                     "  --max-formulas N     formulas one workbook may hold (default 2000000)\n"
                     "  --max-array-cells N  cells one array formula may fill (default 1000000)\n"
                     "  --max-range-cells N  cells one eval or read may ask for (default 1000000)\n"
                     "  --max-part-bytes N   unpacked bytes of one part of an xlsx or ods file (default 536870912)\n"
                     "Exit codes: 0 done, 2 bad command line or a workbook that cannot be loaded.\n";
        return rest.empty() ? 2 : 0;
    }
    if (rest[0] != "eval" && rest[0] != "functions" && rest.size() == 1 && rest[0].rfind("-", 0) != 0)
        return serveWorkbook(rest[0], addinPaths, watchFile);
    // eval, functions and anything unknown go to the command line proper, which reports
    // what it does not understand.
    std::vector<char*> args {argv[0]};
    for (auto& a : rest) args.push_back(a.data());
    args.push_back(nullptr);
    return sheet::cli::run(static_cast<int>(args.size() - 1), args.data(),
                           addinPaths.empty() ? sheet::cli::EngineSetup {} : addinSetup(addinPaths));
}

}  // namespace quorix::sheethost::automation
