#pragma once
// Saving a run's results as comma-delimited files: the sampled inputs, the
// complete outputs and the summary table. The layout is described in
// docs/results-csv.md.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller/core/statistics.h"
#include "shared/memmap/resultfile.h"

namespace quorix::controller {

enum class Overwrite { refuse, allow };

// The file exists and overwriting was not asked for.
class EFileExists : public std::runtime_error {
public:
    explicit EFileExists(const std::string& path);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// "File " + the name without its folder + " already exists. Do you want to
// overwrite it?"
std::string overwriteQuestion(const std::string& path);

// What the rows of a table count.
enum class RowIndex {
    iteration,  // one row per iteration ("Iteration" column), a "Run" column first when several records
    run,        // one row per run ("Run" column): the run outputs of a multiple run
};

// One block per run (or one block of run outputs), written as one table.
// `headings`, when given, head the columns instead of the records' names
// (one per variable).
void saveTableCsv(const std::string& path, std::span<const shared::TResultRec> records, RowIndex index,
                  Overwrite overwrite = Overwrite::refuse, std::span<const std::string> headings = {});
void saveTableCsv(const std::string& path, std::span<const shared::TResultplusRec> records, RowIndex index,
                  Overwrite overwrite = Overwrite::refuse);

// The summary of one run's variables.
struct RunSummary {
    std::int32_t run = 1;  // from 1
    std::vector<std::string> names;
    std::vector<VariableStats> stats;
};

// The summary table's columns; a "Run" column first when several runs.
void saveSummaryCsv(const std::string& path, std::span<const RunSummary> runs, std::int32_t confidencePercent,
                    Overwrite overwrite = Overwrite::refuse);

// Any table of texts, the header among the rows; each field through csvField.
void saveRowsCsv(const std::string& path, const std::vector<std::vector<std::string>>& rows,
                 Overwrite overwrite = Overwrite::refuse);

// A CSV field: quoted when it holds a comma, a quote, a line break or
// leading or trailing blanks; quotes doubled; bytes that are not UTF-8
// written as U+FFFD.
std::string csvField(const std::string& text);

}  // namespace quorix::controller
