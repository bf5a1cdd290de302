#include "bench/support/modelfile.h"

#include <cstdlib>

namespace quorix::bench {

int formulaCells(const examples::WorkbookSpec& workbook) {
    using Kind = examples::CellSpec::Kind;
    int count = 0;
    for (const auto& sheet : workbook.sheets)
        for (const auto& cell : sheet.cells) {
            if (cell.kind == Kind::formula)
                count += (cell.lastRow - cell.row + 1) * (cell.lastColumn - cell.column + 1);
            else if (cell.kind == Kind::arrayFormula)
                ++count;
        }
    return count;
}

namespace {

bool readCount(const char* text, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || n > 1'000'000) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

bool readGeneratorArgs(int argc, char** argv, std::initializer_list<CountOption> options, std::string& target) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const CountOption* option = nullptr;
        for (const CountOption& o : options)
            if (a == o.flag) option = &o;
        if (option != nullptr) {
            if (i + 1 >= argc || !readCount(argv[++i], *option->value)) return false;
        } else if (target.empty() && !a.empty() && (a == "--cells" || a[0] != '-')) {
            target = a;
        } else {
            return false;
        }
    }
    return !target.empty();
}

}  // namespace quorix::bench
