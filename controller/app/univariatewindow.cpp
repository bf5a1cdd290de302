#include "controller/app/univariatewindow.h"

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/app/analysisgrid.h"
#include "controller/app/graphoptionsdialog.h"
#include "controller/app/tornadochart.h"
#include "controller/core/graphdata.h"
#include "controller/core/sensitivitydata.h"

namespace quorix::app {

using controller::UnivariateMethod;

namespace {


}  // namespace

UnivariateWindow::UnivariateWindow(controller::RunController& controller, bool shortAddresses,
                                   const QString& captionTail, ErrorBox errorBox, QWidget* parent)
    : TornadoWindow(GraphKind::tornado2, std::move(errorBox), parent), controller_(controller), shortAddresses_(shortAddresses), captionTail_(captionTail) {
    setObjectName("TDetsensForm");
    setWindowTitle(QString(controller::kUnivariateCaption) + captionTail_);

    auto* methodGroup = makeMethodChoice(controller::kUnivariateMethodCaptions);
    methodRadio_->button(0)->setChecked(true);

    auto* inputGroup = makeInputChoice();
    // Only a workbook with sensitivity inputs offers the choice.
    const bool sensInputs = controller::defaultSensInputsOnly(controller_.controlRec());
    sensInputsOnly_ = sensInputs;
    inputRadio_->button(sensInputs ? 1 : 0)->setChecked(true);
    inputGroup->setEnabled(sensInputs);
    inputGroup_ = inputGroup;

    makePages("DetSensGrid", tr("Univariate table"));
    grid_->setDecimals(4);
    auto* menus = makeMenus();
    auto* close = new QPushButton(tr("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* side = new QVBoxLayout;
    side->addWidget(methodGroup);
    side->addWidget(inputGroup);
    side->addStretch(1);
    side->addWidget(close);
    auto* body = new QHBoxLayout;
    body->addLayout(side);
    body->addWidget(pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addLayout(body);
    resize(900, 560);

    connect(methodRadio_, &QButtonGroup::idClicked, this,
            [this](int id) { setMethod(static_cast<UnivariateMethod>(id)); });
    connect(inputRadio_, &QButtonGroup::idClicked, this, [this](int id) { setSensInputsOnly(id == 1); });
    connect(list_, &QListWidget::currentRowChanged, this, &UnivariateWindow::showTornado);
    run();
}

void UnivariateWindow::setMethod(UnivariateMethod method) {
    method_ = method;
    methodRadio_->button(int(method))->setChecked(true);
    run();
}

void UnivariateWindow::setSensInputsOnly(bool only) {
    sensInputsOnly_ = only;
    inputRadio_->button(only ? 1 : 0)->setChecked(true);
    run();
}

bool UnivariateWindow::inputChoiceEnabled() const { return inputGroup_->isEnabled(); }

void UnivariateWindow::showPage(int page) { pages_->setCurrentIndex(page); }

void UnivariateWindow::run() {
    setWindowTitle(QString(controller::kUnivariateCaption) + captionTail_);
    {
        const QSignalBlocker block(list_);
        list_->clear();
    }
    chart_->clear();
    grid_->setRowCount(0);
    grid_->setColumnCount(0);
    result_.reset();
    rowHeadings_.clear();
    pages_->setCurrentIndex(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The controller shows its own errors (the add-in's, the record's).
    const bool called = controller_.univariate(method_, sensInputsOnly_);
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    if (!called || !controller_.univariateResult()) return;
    result_ = controller_.univariateResult();
    // The add-in has now counted the workbook's sensitivity inputs.
    if (controller::defaultSensInputsOnly(controller_.controlRec())) inputGroup_->setEnabled(true);

    const auto table = controller::univariateTable(*result_);
    for (const auto& name : table.rowHeadings)
        rowHeadings_ << QString::fromStdString(controller::scatterListName(name, shortAddresses_));
    QStringList columns;
    for (std::size_t c = 1; c < table.columnHeadings.size(); ++c)
        columns << QString::fromStdString(table.columnHeadings[c]);
    std::vector<std::vector<double>> byColumn(std::size_t(columns.size()), std::vector<double>(table.cells.size()));
    for (std::size_t r = 0; r < table.cells.size(); ++r)
        for (std::size_t c = 0; c < table.cells[r].size() && c < byColumn.size(); ++c) byColumn[c][r] = table.cells[r][c];
    grid_->fill(tr(controller::univariateMethodCaption(result_->method)), columns, rowHeadings_, byColumn);

    const QSignalBlocker block(list_);
    for (const auto& output : result_->outputs) list_->addItem(QString::fromStdString(output.name));
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
        showTornado(0);
    }
}

void UnivariateWindow::showTornado(int output) {
    if (!result_ || output < 0 || std::size_t(output) >= result_->outputs.size()) return;
    const auto& out = result_->outputs[std::size_t(output)];
    const QString caption = tr(controller::univariateMethodCaption(result_->method));
    // The options' bar count, bounded by the number of inputs.
    auto& options = *graphOptions_;
    const auto inputs = std::int32_t(result_->inputs.size());
    options.yTicksMax = std::max<std::int32_t>(1, inputs);
    const auto bars = std::min<std::int32_t>(std::max(1, options.yTicks), inputs);
    TornadoSeries down {"- " + caption, options.colour, {}};
    TornadoSeries up {"+ " + caption, options.colour2, {}};
    QStringList labels;
    for (const auto input : controller::tornadoInputs(out, bars)) {
        down.values.push_back(out.changeDown[std::size_t(input)]);
        up.values.push_back(out.changeUp[std::size_t(input)]);
        labels << rowHeadings_.value(input);
    }
    chart_->draw("Univariate: " + QString::fromStdString(out.name), labels, {down, up});
    applyGraphOptions(options, chart_->chart());
}

}  // namespace quorix::app
