#pragma once
// The univariate sensitivity window: the add-in evaluates the workbook with
// each input moved down and up from its central value, one at a time; the
// window shows every output's relative change per input as a table and as
// a two-sided tornado. The run and the changes are the core's
// (RunController::univariate, univariate.h).
#include <QDialog>
#include <functional>

#include "controller/app/tornadowindow.h"
#include "controller/core/runcontroller.h"
#include "controller/core/univariate.h"
#include "shared/sort/sortun.h"

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QTabWidget;

namespace quorix::app {

class AnalysisGrid;
class TornadoChart;

class UnivariateWindow : public TornadoWindow {
    Q_OBJECT
public:
    UnivariateWindow(controller::RunController& controller, bool shortAddresses, const QString& captionTail,
                     ErrorBox errorBox, QWidget* parent = nullptr);

    // Each runs the add-in's scenarios again and shows them.
    void setMethod(controller::UnivariateMethod method);
    void setSensInputsOnly(bool only);
    void showTornado(int output) override;
    void showPage(int page);  // 0 tornado plots, 1 univariate table

    bool inputChoiceEnabled() const;
    // What is shown; empty when the add-in gave no result.
    const std::optional<controller::UnivariateResult>& result() const { return result_; }

private:
    void run();

    controller::RunController& controller_;
    bool shortAddresses_;
    QString captionTail_;
    shared::Trankar ranker_;
    controller::UnivariateMethod method_ = controller::UnivariateMethod::standardDeviation;
    bool sensInputsOnly_ = false;
    std::optional<controller::UnivariateResult> result_;
    QStringList rowHeadings_;

    QGroupBox* inputGroup_;
};

}  // namespace quorix::app
