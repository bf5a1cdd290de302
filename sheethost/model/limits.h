#pragma once
// The host's limits on what one workbook may make it allocate. A file of a
// few kilobytes can describe billions of cells; each limit is checked before
// the memory is taken, and its message names the option that raises it.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorix::sheet {

struct HostLimits {
    // Cells of the workbook's grid, counting in every row each cell up to the
    // last one used and every row up to the last one used.
    std::int64_t workbookCells = 20'000'000;
    // Formulas of one workbook (an array formula counts once). A short
    // formula costs about 1.3 KB at the peak of compiling (its code, numeric
    // form, machine code and step), so the default keeps them within about
    // 2.5 GB; with the default cells a workbook stays within about 5 GB.
    std::int64_t formulas = 2'000'000;
    std::int64_t arrayFormulaCells = 1'000'000;  // cells one array formula fills
    std::int64_t rangeCells = 1'000'000;         // cells of one range asked for (eval, automation "read")
    std::int64_t partBytes = std::int64_t(512) << 20;  // uncompressed bytes of one part of an xlsx or ods file
};

// The limits of this process, set from its command line.
HostLimits& hostLimits();

// A limit was reached; what() names it and the option that raises it.
struct LimitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "<what> (N cells) is over the limit of M cells; raise it with OPTION".
[[noreturn]] void overLimit(const std::string& what, std::int64_t count, std::int64_t limit, const char* unit,
                            const char* option);

}  // namespace quorix::sheet
