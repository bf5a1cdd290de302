// The main window's side of an optimisation run: the run controller runs
// it (modes 2 and 3); the window makes sure the workbook has the
// minimiser's cells before and shows the minimum they hold after, since no
// spreadsheet window stands beside the controller to show it.
#include <QLabel>
#include <QStringList>

#include "controller/app/mainwindow.h"
#include "controller/app/messageswindow.h"
#include "controller/app/workbookwindow.h"

namespace quorix::app {

bool MainWindow::prepareOptimisation() {
    minimiser_.reset();
    lastMinimum_.reset();
    // The run controller reports the other problems (settings, connection).
    if (controller::runModeFor(settings_) < 2 || !controller_->connected() ||
        !controller::optimisationProblem(settings_.optimisation).empty())
        return true;
    try {
        minimiser_ = controller::requireMinimiserCells(link_.client(), settings_.optimisation.name);
    } catch (const std::exception& e) {
        box(Box::error, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void MainWindow::showMinimum() {
    if (!link_.attached()) return;
    try {
        lastMinimum_ = controller::readMinimum(link_.client(), *minimiser_);
    } catch (const std::exception& e) {
        box(Box::error, tr("The minimum could not be read: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    const std::string text = controller::minimumText(settings_.optimisation.name, minimiser_->decisions.front(), *lastMinimum_);
    QStringList lines = QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    for (const auto& line : lines) controller_->messages().addReport(line.toStdString());
    controller_->messages().addReport("");
    // "Minimum of "xy" ('Sheet1'!A2:B2): point: 3, -1; objective: 0"
    for (auto& line : lines) line = line.trimmed();
    statusLabel_->setText(lines.value(0) + ' ' + lines.value(1) + "; " + lines.value(2));
    showMessages();
    workbook_->refresh();
}

}  // namespace quorix::app
