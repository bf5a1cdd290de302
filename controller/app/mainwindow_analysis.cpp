// The main window's analysis menus: the multivariate and univariate
// sensitivity, conditional firing and the correlation check.
#include <QMenu>
#include <QMenuBar>

#include "controller/app/conditionsdialog.h"
#include "controller/app/correlationwindow.h"
#include "controller/app/mainwindow.h"
#include "controller/app/sensitivitywindow.h"
#include "controller/app/univariatewindow.h"

namespace quorix::app {

void MainWindow::buildAnalysisMenus(QMenu* optionsMenu) {
    condFireAction_ = optionsMenu->addAction(tr("Conditional firing"), this, [this] { openAnalysis("conditions"); });
    condFireAction_->setEnabled(false);
    correlationAction_ = optionsMenu->addAction(tr("Correlation"), this, [this] { openAnalysis("correlation"); });
    auto* sensitivity = menuBar()->addMenu(tr("&Sensitivity"));
    multivariateAction_ = sensitivity->addAction(tr("Multivariate"), this, [this] { openAnalysis("sensitivity"); });
    multivariateAction_->setEnabled(false);
    univariateAction_ = sensitivity->addAction(tr("Univariate"), this, [this] { openAnalysis("univariate"); });
    univariateAction_->setEnabled(false);
    costEffectivenessAction_ =
        sensitivity->addAction(tr("Cost-effectiveness"), this, [this] { openAnalysis("costeffectiveness"); });
    costEffectivenessAction_->setEnabled(false);
}

void MainWindow::updateAnalysisActions() {
    const bool connected = controller_ && controller_->connected();
    const bool idle = !controller_ || !controller_->running();
    condFireAction_->setEnabled(connected && idle);
    multivariateAction_->setEnabled(controller_ && controller_->haveResults() && idle);
    univariateAction_->setEnabled(connected && idle);
    costEffectivenessAction_->setEnabled(controller_ && controller_->haveResults() && idle);
}

QWidget* MainWindow::openAnalysis(const QString& name) {
    QDialog* dialog = nullptr;
    auto errorBox = [this](const QString& text) { box(Box::error, text); };
    if (name == "sensitivity") {
        if (!controller_->haveResults()) return nullptr;
        dialog = new SensitivityWindow(controller_->controlRec(), settings_.multiRunIO, view_.shortAddresses,
                                       QString::fromStdString(controller_->captionTail()), errorBox, this);
        qobject_cast<SensitivityWindow*>(dialog)->setGraphOptions(&graphOptions_[GraphKind::tornado]);
    }
    if (name == "univariate" && controller_->connected() && !controller_->running()) {
        dialog = new UnivariateWindow(*controller_, view_.shortAddresses,
                                      QString::fromStdString(controller_->captionTail()), errorBox, this);
        qobject_cast<UnivariateWindow*>(dialog)->setGraphOptions(&graphOptions_[GraphKind::tornado2]);
    }
    if (name == "conditions") dialog = conditionsDialog();
    if (name == "costeffectiveness") dialog = costEffectivenessWindow();
    if (name == "correlation") {
        // Not modal: a matrix can be checked while working in the workbook.
        auto* window = new CorrelationWindow(errorBox, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }
    if (dialog == nullptr) return nullptr;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The call sites are listed afresh at every opening; the conditions chosen
// before are kept while the workbook's call sites are still the same.
QDialog* MainWindow::conditionsDialog() {
    if (!controller_->connected() || controller_->running()) return nullptr;
    std::vector<controller::InputSite> sites;
    try {
        sites = controller::inputSites(controller_->prepareConditions());
    } catch (const std::exception& e) {
        box(Box::error, QString::fromStdString(e.what()));
        return nullptr;
    }
    bool keep = false;
    if (!conditionRows_.empty()) {
        try {
            controller::applySavedConditions(sites, conditionRows_, "the conditions chosen before");
            keep = true;
        } catch (const controller::EConditionsMismatch&) {
        }
    }
    ConditionsDialog::Handlers handlers;
    handlers.write = [this](const std::vector<controller::InputSite>& chosen) {
        conditionRows_ = chosen;
        try {
            controller_->writeConditions(controller::invarRecord(chosen));
        } catch (const std::exception& e) {
            box(Box::error, tr("The conditions could not be written: %1").arg(QString::fromStdString(e.what())));
            return;
        }
        // The add-in draws nothing for a code outside the three.
        QStringList invalid;
        for (const auto& site : chosen)
            if (site.condition < 0 || site.condition > 2) invalid << QString::fromStdString(site.name());
        if (!invalid.isEmpty()) {
            box(Box::warning, tr("These input functions have a condition that is none of \"%1\", \"%2\" and \"%3\": "
                                 "with conditional firing on they return no value.\n%4")
                                  .arg(controller::kConditionTexts[0], controller::kConditionTexts[1],
                                       controller::kConditionTexts[2], invalid.join('\n')));
        }
    };
    handlers.firingChanged = [this](bool on) { settings_.conditionalFiring = on; };
    handlers.errorBox = [this](const QString& text) { box(Box::error, text); };
    return new ConditionsDialog(std::move(sites), keep, settings_.conditionalFiring, std::move(handlers), this);
}

}  // namespace quorix::app
