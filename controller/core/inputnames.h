#pragma once
// Readable names for the sampled inputs of a run. The add-in names each
// input by its call site and distribution ("[Book.xlsx]Sheet1:B7, Normal");
// the name shown adds the label beside the cell ("[Book.xlsx]Sheet1:B7,
// Normal (Drug cost)", see celllabels.h), and inputs that would share a
// name (two Poisson draws in one cell) get " #2", " #3", ... in the order
// of the input file, the first keeping its name.
#include <string>
#include <vector>

#include "controller/core/automation.h"

namespace quorix::controller {

struct InputName {
    std::string name;          // the readable, unique name
    std::string site;          // "[Book.xlsx]Sheet1:B7" as the add-in gives it
    std::string distribution;  // "Normal"
    std::string label;         // empty when the cell has none
};

// The add-in's name with the label added (unchanged for an empty label).
std::string labelledName(const std::string& addinName, const std::string& label);
// Gives the second and later of equal names the suffix " #N" (N the
// occurrence), skipping suffixes that another name already has.
void makeNamesUnique(std::vector<std::string>& names);

// The names of the input file's columns, in order, labels read through
// `excel` (one request per distinct cell). When the host cannot read the
// cells the names go without labels (still unique) and `labelError` gets
// the host's reason; otherwise it is left empty.
std::vector<InputName> readableInputNames(ExcelAutomation& excel, const std::vector<std::string>& addinNames,
                                          std::string& labelError);

}  // namespace quorix::controller
