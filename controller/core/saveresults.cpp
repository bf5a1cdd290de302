#include "controller/core/saveresults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "controller/core/outputfile.h"
#include "controller/core/summarytable.h"
#include "shared/io/utf8.h"

namespace quorix::controller {
namespace {

// One row per call, through an OutputFile.
class CsvWriter {
public:
    CsvWriter(const std::string& path, Overwrite overwrite) : file_(path, overwrite) {}
    void row(const std::vector<std::string>& fields) {
        std::ostream& out = file_.stream();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out << ',';
            out << fields[i];
        }
        out << '\n';
    }
    void commit(Overwrite) { file_.commit(); }

private:
    OutputFile file_;
};

template <class Record>
void saveTable(const std::string& path, std::span<const Record> records, RowIndex index, Overwrite overwrite,
               std::span<const std::string> headings = {}) {
    if (records.empty()) throw std::invalid_argument("There are no results to save");
    const auto& varnames = records.front().varnames;
    for (const auto& r : records) {
        if (r.varnames != varnames)
            throw std::invalid_argument("The runs do not hold the same variables; they cannot share one table");
    }
    if (!headings.empty() && headings.size() != varnames.size())
        throw std::invalid_argument("There are " + std::to_string(headings.size()) + " column headings for " +
                                    std::to_string(varnames.size()) + " variables");
    const std::span<const std::string> names = headings.empty() ? std::span<const std::string>(varnames) : headings;
    const bool runColumn = index == RowIndex::iteration && records.size() > 1;
    CsvWriter csv(path, overwrite);
    std::vector<std::string> fields;
    if (runColumn) fields.emplace_back("Run");
    fields.emplace_back(index == RowIndex::run ? "Run" : "Iteration");
    for (const auto& n : names) fields.push_back(csvField(n));
    csv.row(fields);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& rec = records[r];
        std::size_t rows = 0;
        for (const auto& column : rec.varvalues) rows = std::max(rows, column.size());
        for (std::size_t i = 0; i < rows; ++i) {
            fields.clear();
            if (runColumn) fields.push_back(std::to_string(r + 1));
            fields.push_back(std::to_string(i + 1));
            for (const auto& column : rec.varvalues) fields.push_back(i < column.size() ? formatExact(column[i]) : "");
            csv.row(fields);
        }
    }
    csv.commit(overwrite);
}

}  // namespace

EFileExists::EFileExists(const std::string& path) : std::runtime_error(overwriteQuestion(path)), path_(path) {}

std::string overwriteQuestion(const std::string& path) {
    return "File " + std::filesystem::path(path).filename().string() +
           " already exists. Do you want to overwrite it?";
}

std::string csvField(const std::string& raw) {
    const std::string text = shared::toValidUtf8(raw);
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                          text.back() == '\t'));
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

void saveTableCsv(const std::string& path, std::span<const shared::TResultRec> records, RowIndex index,
                  Overwrite overwrite, std::span<const std::string> headings) {
    saveTable(path, records, index, overwrite, headings);
}

void saveTableCsv(const std::string& path, std::span<const shared::TResultplusRec> records, RowIndex index,
                  Overwrite overwrite) {
    saveTable(path, records, index, overwrite);
}

void saveSummaryCsv(const std::string& path, std::span<const RunSummary> runs, std::int32_t confidencePercent,
                    Overwrite overwrite) {
    if (runs.empty()) throw std::invalid_argument("There is no summary to save");
    const bool runColumn = runs.size() > 1;
    CsvWriter csv(path, overwrite);
    std::vector<std::string> fields;
    if (runColumn) fields.emplace_back("Run");
    for (const auto& heading : summaryHeadings(confidencePercent)) fields.push_back(heading);
    csv.row(fields);
    for (const auto& run : runs) {
        if (run.names.size() != run.stats.size())
            throw std::invalid_argument("A summary holds " + std::to_string(run.names.size()) + " names for " +
                                        std::to_string(run.stats.size()) + " variables");
        for (std::size_t v = 0; v < run.names.size(); ++v) {
            fields.clear();
            if (runColumn) fields.push_back(std::to_string(run.run));
            fields.push_back(csvField(run.names[v]));
            for (double value : summaryValues(run.stats[v])) fields.push_back(formatExact(value));
            csv.row(fields);
        }
    }
    csv.commit(overwrite);
}

void saveRowsCsv(const std::string& path, const std::vector<std::vector<std::string>>& rows, Overwrite overwrite) {
    CsvWriter csv(path, overwrite);
    std::vector<std::string> fields;
    for (const auto& row : rows) {
        fields.clear();
        for (const auto& text : row) fields.push_back(csvField(text));
        csv.row(fields);
    }
    csv.commit(overwrite);
}

}  // namespace quorix::controller
