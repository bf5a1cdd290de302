#include "cli/workbookreadings.h"

#include <exception>

namespace quorix::cli {

void readInputNames(controller::RunController& controller, controller::ExcelAutomation& excel, RunOutcome& outcome,
                    const std::function<void(const std::string&)>& warn) {
    std::vector<std::string> addinNames;
    try {
        const auto& records = controller.runInputs();
        if (records.empty()) return;
        addinNames = records.front().varnames;
    } catch (const std::exception&) {
        return;
    }
    std::string labelError;
    outcome.inputNames = controller::readableInputNames(excel, addinNames, labelError);
    if (!labelError.empty())
        warn("Warning: the labels beside the inputs could not be read (" + labelError +
             "); the inputs are named by cell and distribution only");
}

void readStatisticCells(controller::ExcelAutomation& excel, RunOutcome& outcome,
                        const std::function<void(const std::string&)>& warn) {
    try {
        outcome.statisticCells = controller::readStatisticCells(excel);
    } catch (const controller::EAutomationError& e) {
        warn("Warning: the workbook's statistic cells could not be read: " + std::string(e.what()));
    }
}

}  // namespace quorix::cli
