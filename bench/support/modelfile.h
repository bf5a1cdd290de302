#pragma once
// What the generators of the benchmark workbooks share: counting a model's
// formula cells and reading their command lines.
#include <initializer_list>
#include <string>

#include "examples/generate/workbookspec.h"

namespace quorix::bench {

// How many cells hold a formula (a range filled with one formula counts each
// of its cells, an array formula once).
int formulaCells(const examples::WorkbookSpec& workbook);

// A size option of a generator, `--cycles N` and the like.
struct CountOption {
    const char* flag;
    int* value;
};

// Reads [OPTION N]... followed or preceded by OUT.xlsx or --cells into the
// options and target; false for anything else, a missing target included,
// or a count that is not a whole number from 1 to 1,000,000.
bool readGeneratorArgs(int argc, char** argv, std::initializer_list<CountOption> options, std::string& target);

}  // namespace quorix::bench
