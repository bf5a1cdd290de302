#pragma once
// What quorix-run reads from the workbook itself after a simulation: the
// labels that make the input names readable, and the values of the
// workbook's statistic cells (QxMean, QxPercentile, ...).
#include <functional>
#include <string>

#include "cli/runoutcome.h"
#include "controller/core/automation.h"
#include "controller/core/runcontroller.h"

namespace quorix::cli {

// Fills outcome.inputNames from the run's input file and the cells beside
// the inputs. Labels the host cannot read are left out, with a warning
// through `warn`; an input file that cannot be read leaves the names empty
// (saving the inputs reports it).
void readInputNames(controller::RunController& controller, controller::ExcelAutomation& excel, RunOutcome& outcome,
                    const std::function<void(const std::string&)>& warn);

// Fills outcome.statisticCells; a host that cannot list or read them leaves
// them out, with a warning through `warn`.
void readStatisticCells(controller::ExcelAutomation& excel, RunOutcome& outcome,
                        const std::function<void(const std::string&)>& warn);

}  // namespace quorix::cli
