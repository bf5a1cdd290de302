// Sensitivity > Cost-effectiveness: the window over the last run's results,
// its choices remembered per workbook in the settings file.
#include <QFileInfo>

#include "controller/app/costeffectivenesswindow.h"
#include "controller/app/hostlauncher.h"
#include "controller/app/mainwindow.h"

namespace quorix::app {

QDialog* MainWindow::costEffectivenessWindow() {
    if (!controller_->haveResults() || controller_->running()) return nullptr;
    const auto& results = controller_->runResults();
    std::vector<shared::TResultRec> runs(results.begin(), results.end());
    // The workbook's file when this window started its host, else its name.
    const QString file = launcher_->workbookOf(QString::fromStdString(link_.target()));
    const QString workbook = file.isEmpty() ? servedWorkbookName() : QFileInfo(file).absoluteFilePath();
    std::optional<controller::CeChoices> remembered;
    try {
        remembered = store_.loadCostEffectiveness(workbook);
    } catch (const std::exception& e) {
        box(Box::error, QString::fromUtf8(e.what()));
    }
    auto remember = [this, workbook](const controller::CeChoices& choices) {
        try {
            store_.saveCostEffectiveness(workbook, choices);
        } catch (const std::exception& e) {
            box(Box::error, QString::fromUtf8(e.what()));
        }
    };
    auto* window = new CostEffectivenessWindow(std::move(runs), std::move(remembered),
                                               QString::fromStdString(controller_->captionTail()), settings_.decimals,
                                               remember, [this](const QString& text) { box(Box::error, text); }, this);
    window->setGraphOptions(&graphOptions_[GraphKind::cePlane], &graphOptions_[GraphKind::acceptability],
                            &graphOptions_[GraphKind::evpi]);
    return window;
}

}  // namespace quorix::app
