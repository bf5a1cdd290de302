/*
 * Builds the cost-effectiveness dialog: a strategy grid whose rows pair a name with a cost combo
 * and an effect combo, a reference combo, willingness-to-pay and population EVPI inputs, and tabs
 * for two tables and three charts. Each edit of the inputs goes through choicesChanged, which
 * rebuilds the reference list, reruns analyse and, when no problem is left, passes the current
 * choices to the remember callback. analyse reads the choices back from the widgets and checks
 * them with the core. It then runs the core analysis over all runs into results_, and showRun
 * fills the tables and draws the charts for the run in the run box. setChoices sets filling_ while
 * it loads every widget, so the signals those widgets emit do not start partial analyses; it
 * analyses once at the end.
 */
#include "controller/app/costeffectivenesswindow.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/app/cecharts.h"
#include "controller/app/chartclear.h"
#include "controller/app/graphoptionsdialog.h"

namespace quorix::app {

namespace {

// Each number box starts at 0 and shows group separators. Only the upper bound, the shown decimals
// and the arrow step differ. For example, the discount box runs from 0 to 1 in steps of 0.005 with
// four decimals.
QDoubleSpinBox* numberBox(const char* name, double max, int decimals, double step) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(0, max);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setGroupSeparatorShown(true);
    return box;
}

// Result table that can't be edited, with no row-number header. A contiguous block of cells can be
// selected, and columns stay at least 96 pixels wide.
QTableWidget* table(const char* name) {
    auto* t = new QTableWidget;
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->setSelectionMode(QAbstractItemView::ContiguousSelection);
    t->horizontalHeader()->setMinimumSectionSize(96);
    return t;
}

// Antialiased chart view with animation turned off, so each redraw shows the finished chart at
// once.
QChartView* newChartView(const char* name) {
    auto* view = new QChartView;
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->setAnimationOptions(QChart::NoAnimation);
    return view;
}

}  // namespace

CostEffectivenessWindow::CostEffectivenessWindow(std::vector<shared::TResultRec> runs,
                                                 std::optional<controller::CeChoices> remembered,
                                                 const QString& captionTail, int decimals, Remember remember,
                                                 ErrorBox errorBox, QWidget* parent)
    : QDialog(parent), runs_(std::move(runs)), remember_(std::move(remember)), errorBox_(std::move(errorBox)) {
    setObjectName("TCostEffForm");
    setWindowTitle(tr("Cost-effectiveness") + captionTail);
    // The output names come only from the first run. With no runs the combos stay empty, and
    // analyse reports that there is nothing to analyse.
    if (!runs_.empty())
        for (const auto& name : runs_.front().varnames) outputs_ << QString::fromStdString(name);

    // The choices.
    strategies_ = new QTableWidget(0, 3);
    // Three columns: an editable name cell, plus two combo cells that addStrategyRow adds for each
    // row.
    strategies_->setObjectName("StrategyGrid");
    strategies_->setHorizontalHeaderLabels({tr("Strategy"), tr("Cost output"), tr("Effect output")});
    strategies_->verticalHeader()->setVisible(false);
    strategies_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    strategies_->setSelectionBehavior(QAbstractItemView::SelectRows);
    strategies_->setSelectionMode(QAbstractItemView::SingleSelection);
    strategies_->setMinimumHeight(100);
    // Renaming a strategy in the name column emits itemChanged, which refreshes the reference
    // names and reruns the analysis. addStrategyRow blocks this signal while it fills a row.
    connect(strategies_, &QTableWidget::itemChanged, this, &CostEffectivenessWindow::choicesChanged);
    auto* add = new QPushButton(tr("Add strategy"));
    add->setObjectName("AddStrategy");
    auto* remove = new QPushButton(tr("Remove strategy"));
    remove->setObjectName("RemoveStrategy");
    // A new row is named from the row count plus one, so a row added to a two-row grid becomes
    // "Strategy 3", with no outputs chosen. addStrategyRow emits no change, so choicesChanged is
    // called here.
    connect(add, &QPushButton::clicked, this, [this] {
        addStrategyRow({tr("Strategy %1").arg(strategies_->rowCount() + 1).toStdString(), {}, {}});
        choicesChanged();
    });
    connect(remove, &QPushButton::clicked, this, &CostEffectivenessWindow::removeStrategyRow);
    reference_ = new QComboBox;
    reference_->setObjectName("ReferenceCombo");
    connect(reference_, &QComboBox::currentIndexChanged, this, &CostEffectivenessWindow::choicesChanged);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(tr("Reference:")));
    buttons->addWidget(reference_);
    auto* strategyGroup = new QGroupBox(tr("Strategies"));
    auto* strategyLayout = new QVBoxLayout(strategyGroup);
    strategyLayout->addWidget(strategies_);
    strategyLayout->addLayout(buttons);

    // The willingness-to-pay From, To and Step are not checked against each other here. They reach
    // the core's check through choices() in analyse.
    wtpFrom_ = numberBox("WtpFrom", 1e12, 2, 1000);
    wtpTo_ = numberBox("WtpTo", 1e12, 2, 1000);
    wtpStep_ = numberBox("WtpStep", 1e12, 2, 100);
    auto* wtpGroup = new QGroupBox(tr("Willingness to pay per unit of effect"));
    auto* wtpLayout = new QFormLayout(wtpGroup);
    wtpLayout->addRow(tr("From"), wtpFrom_);
    wtpLayout->addRow(tr("To"), wtpTo_);
    wtpLayout->addRow(tr("Step"), wtpStep_);

    population_ = new QCheckBox(tr("Population EVPI"));
    population_->setObjectName("PopulationCheck");
    persons_ = numberBox("PersonsSpin", 1e12, 0, 1000);
    horizon_ = new QSpinBox;
    horizon_->setObjectName("HorizonSpin");
    // The horizon runs from 1 to 1000 years; the discount box above allows 0 to 1.
    horizon_->setRange(1, 1000);
    discount_ = numberBox("DiscountSpin", 1, 4, 0.005);
    auto* populationGroup = new QGroupBox;
    auto* populationLayout = new QFormLayout(populationGroup);
    populationLayout->addRow(population_);
    populationLayout->addRow(tr("Persons a year"), persons_);
    populationLayout->addRow(tr("Years"), horizon_);
    populationLayout->addRow(tr("Discount rate"), discount_);

    runLabel_ = new QLabel(tr("Run number"));
    run_ = new QSpinBox;
    run_->setObjectName("CurrunSpin");
    // The run box counts from 1. With zero runs its range is still 1 to 1, so it always holds a
    // value. The label and the box are shown only when there are at least two runs.
    run_->setRange(1, std::max(1, int(runs_.size())));
    runLabel_->setVisible(runs_.size() > 1);
    run_->setVisible(runs_.size() > 1);
    decimals_ = new QSpinBox;
    decimals_->setObjectName("deciSpin");
    decimals_->setRange(0, 10);
    // A decimals value outside 0 to 10 is clamped; for example, 12 becomes 10.
    decimals_->setValue(std::clamp(decimals, 0, 10));
    auto* shown = new QFormLayout;
    shown->addRow(tr("Decimals in tables:"), decimals_);
    shown->addRow(runLabel_, run_);

    for (auto* box : {wtpFrom_, wtpTo_, wtpStep_, persons_, discount_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &CostEffectivenessWindow::choicesChanged);
    connect(horizon_, &QSpinBox::valueChanged, this, &CostEffectivenessWindow::choicesChanged);
    // Toggling the population check enables or disables its three inputs before reanalysing, as
    // setChoices does when it loads.
    connect(population_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*> {persons_, horizon_, discount_}) w->setEnabled(on);
        choicesChanged();
    });
    // Changing the run or the decimals only redisplays; results_ already holds every run. The
    // decimals change the tables only, not the charts.
    connect(run_, &QSpinBox::valueChanged, this, &CostEffectivenessWindow::showRun);
    connect(decimals_, &QSpinBox::valueChanged, this, &CostEffectivenessWindow::fillTables);

    // Red text that analyse fills in and shows only when there is a problem; it is hidden when the
    // problem is empty.
    problem_ = new QLabel;
    problem_->setObjectName("ProblemText");
    problem_->setWordWrap(true);
    problem_->setStyleSheet("color: #b00000;");

    // The results.
    decision_ = table("DecisionGrid");
    frontierText_ = new QLabel;
    frontierText_->setObjectName("FrontierText");
    frontierText_->setWordWrap(true);
    frontierText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* decisionPage = new QWidget;
    auto* decisionLayout = new QVBoxLayout(decisionPage);
    decisionLayout->addWidget(decision_, 1);
    decisionLayout->addWidget(frontierText_);
    curves_ = table("CurveGrid");
    plane_ = newChartView("PlaneChart");
    acceptability_ = newChartView("AcceptabilityChart");
    evpi_ = newChartView("EvpiChart");
    // The tab order must match the Page enum (decision 0, curves 1, plane 2, acceptability 3, EVPI
    // 4), because the current tab index is cast to Page.
    pages_ = new QTabWidget;
    pages_->addTab(decisionPage, tr("Decision table"));
    pages_->addTab(curves_, tr("Acceptability and EVPI"));
    pages_->addTab(plane_, tr("CE plane"));
    pages_->addTab(acceptability_, tr("Acceptability curves"));
    pages_->addTab(evpi_, tr("EVPI"));

    auto* menus = new QMenuBar;
    auto* file = menus->addMenu(tr("File"));
    file->addAction(tr("Save results"), this, &CostEffectivenessWindow::saveResults);
    file->addAction(tr("Close"), this, &QDialog::accept);
    auto* optionsMenu = menus->addMenu(tr("Options"));
    auto* copy = optionsMenu->addAction(tr("Copy to clipboard"), this, &CostEffectivenessWindow::copyToClipboard);
    copy->setShortcut(QKeySequence::Copy);
    // Adding the actions to the dialog as well makes Ctrl+C work anywhere in it. Together with
    // ActionsContextMenu, this also puts both actions in the right-click menu.
    addAction(copy);
    auto* graph = optionsMenu->addAction(tr("Graph options"), this, [this] { openGraphOptions(); });
    addAction(graph);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Graph options is enabled only on the chart tabs, whose indexes are planePage and above. It
    // starts disabled because the decision table tab is shown first.
    connect(pages_, &QTabWidget::currentChanged, this, [graph](int page) { graph->setEnabled(page >= planePage); });
    graph->setEnabled(false);

    auto* side = new QVBoxLayout;
    side->addWidget(wtpGroup);
    side->addWidget(populationGroup);
    side->addLayout(shown);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(strategyGroup, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addLayout(top);
    layout->addWidget(problem_);
    layout->addWidget(pages_, 1);
    resize(980, 760);

    // Remembered choices win. Otherwise only the strategies are guessed from the output names, and
    // the other fields keep the CeChoices defaults.
    controller::CeChoices start;
    if (remembered) start = *remembered;
    else start.strategies = controller::guessCeStrategies([this] {
        std::vector<std::string> names;
        for (const auto& o : outputs_) names.push_back(o.toStdString());
        return names;
    }());
    // Fills every widget and runs the first analysis.
    setChoices(start);
}

void CostEffectivenessWindow::addStrategyRow(const controller::CeStrategySpec& spec) {
    // Blocks itemChanged while the name item is set. Each combo's signal is connected only after
    // its index is set, so filling a row emits no change.
    const QSignalBlocker block(strategies_);
    const int row = strategies_->rowCount();
    strategies_->insertRow(row);
    strategies_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(spec.name)));
    for (int c = 1; c <= 2; ++c) {
        auto* combo = new QComboBox;
        combo->addItems(outputs_);
        const QString chosen = QString::fromStdString(c == 1 ? spec.costOutput : spec.effectOutput);
        // An output the run no longer has stays chosen and is reported.
        if (!chosen.isEmpty() && !outputs_.contains(chosen)) combo->addItem(chosen);
        // An empty output name leaves the combo with no selection (index -1), which choices()
        // reads back as an empty string.
        combo->setCurrentIndex(chosen.isEmpty() ? -1 : combo->findText(chosen));
        connect(combo, &QComboBox::currentIndexChanged, this, &CostEffectivenessWindow::choicesChanged);
        strategies_->setCellWidget(row, c, combo);
    }
}

// Removes the selected row, or the last row when none is selected; on an empty grid nothing
// happens. No minimum is kept here, so fewer than two rows can remain.
void CostEffectivenessWindow::removeStrategyRow() {
    int row = strategies_->currentRow();
    if (row < 0) row = strategies_->rowCount() - 1;
    if (row < 0) return;
    strategies_->removeRow(row);
    choicesChanged();
}

// Rebuilds the reference list from the strategy names with its signals blocked, so the rebuild
// doesn't call choicesChanged again.
void CostEffectivenessWindow::fillReferences(const std::string& chosen) {
    const QSignalBlocker block(reference_);
    reference_->clear();
    for (int r = 0; r < strategies_->rowCount(); ++r)
        if (auto* item = strategies_->item(r, 0)) reference_->addItem(item->text());
    const int at = reference_->findText(QString::fromStdString(chosen));
    // Keeps `chosen` if a strategy of that name still exists, taking the first match when names
    // repeat. Otherwise it falls back to the first strategy, or to no selection when the grid is
    // empty.
    reference_->setCurrentIndex(at >= 0 ? at : (reference_->count() > 0 ? 0 : -1));
}

void CostEffectivenessWindow::setChoices(const controller::CeChoices& c) {
    // While filling_ is set, choicesChanged returns at once as each setter below emits its signal.
    // The analysis then runs once with the whole set of choices.
    filling_ = true;
    strategies_->setRowCount(0);
    for (const auto& s : c.strategies) addStrategyRow(s);
    // Two rows to fill in at least.
    while (strategies_->rowCount() < 2)
        addStrategyRow({tr("Strategy %1").arg(strategies_->rowCount() + 1).toStdString(), {}, {}});
    fillReferences(c.reference);
    wtpFrom_->setValue(c.wtpFrom);
    wtpTo_->setValue(c.wtpTo);
    wtpStep_->setValue(c.wtpStep);
    population_->setChecked(c.population.has_value());
    // Without population choices the inputs still show the default CePopulation values, but they
    // are disabled.
    const controller::CePopulation p = c.population.value_or(controller::CePopulation {});
    persons_->setValue(p.persons);
    horizon_->setValue(p.horizon);
    discount_->setValue(p.discount);
    for (QWidget* w : std::initializer_list<QWidget*> {persons_, horizon_, discount_}) w->setEnabled(c.population.has_value());
    filling_ = false;
    analyse();
}

// Names are trimmed, and an unselected combo gives an empty output name. The population part is
// set only while its box is checked.
controller::CeChoices CostEffectivenessWindow::choices() const {
    controller::CeChoices c;
    for (int r = 0; r < strategies_->rowCount(); ++r) {
        controller::CeStrategySpec s;
        if (auto* item = strategies_->item(r, 0)) s.name = item->text().trimmed().toStdString();
        if (auto* cost = qobject_cast<QComboBox*>(strategies_->cellWidget(r, 1))) s.costOutput = cost->currentText().toStdString();
        if (auto* effect = qobject_cast<QComboBox*>(strategies_->cellWidget(r, 2)))
            s.effectOutput = effect->currentText().toStdString();
        c.strategies.push_back(std::move(s));
    }
    c.reference = reference_->currentText().toStdString();
    c.wtpFrom = wtpFrom_->value();
    c.wtpTo = wtpTo_->value();
    c.wtpStep = wtpStep_->value();
    if (population_->isChecked()) c.population = controller::CePopulation {persons_->value(), horizon_->value(), discount_->value()};
    return c;
}

void CostEffectivenessWindow::choicesChanged() {
    if (filling_) return;
    // The reference list is rebuilt first, because a renamed or removed strategy changes its
    // entries. The current name is kept when it still exists.
    fillReferences(reference_->currentText().toStdString());
    analyse();
    // Choices are remembered only when analyse left the problem label empty: the check passed and
    // the core threw nothing.
    if (problem().isEmpty() && remember_) remember_(choices());
}

QString CostEffectivenessWindow::problem() const { return problem_->text(); }

void CostEffectivenessWindow::analyse() {
    // results_ is emptied first, so a failed check or a thrown analysis leaves nothing of the
    // previous analysis shown.
    results_ = {};
    const auto c = choices();
    std::vector<std::string> names;
    for (const auto& o : outputs_) names.push_back(o.toStdString());
    // With no runs there is a fixed message. Otherwise the core checks the choices against the
    // output names and returns the text, which is empty when they can be analysed.
    std::string problem = runs_.empty() ? "There are no results to analyse." : controller::ceChoicesProblem(c, names);
    if (problem.empty()) {
        std::vector<const shared::TResultRec*> records;
        // The core gets pointers into runs_, which isn't changed during the call.
        for (const auto& r : runs_) records.push_back(&r);
        // A std::exception from the analysis becomes the problem text, and the wait cursor is
        // restored on success and after such an exception.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            results_ = controller::analyseCostEffectiveness(records, c);
        } catch (const std::exception& e) {
            results_ = {};
            problem = e.what();
        }
        QApplication::restoreOverrideCursor();
    }
    problem_->setText(QString::fromStdString(problem));
    problem_->setVisible(!problem.empty());
    // Fills the tables and charts from results_, clearing them when results_ has no entry for the
    // chosen run.
    showRun();
}

// The spin box clamps the value into its range, and its valueChanged then calls showRun.
void CostEffectivenessWindow::setRun(int run) { run_->setValue(run); }

void CostEffectivenessWindow::showPage(Page page) { pages_->setCurrentIndex(page); }

// Gives nullptr for the two table pages.
QChartView* CostEffectivenessWindow::chartView(Page page) const {
    switch (page) {
    case planePage: return plane_;
    case acceptabilityPage: return acceptability_;
    case evpiPage: return evpi_;
    default: return nullptr;
    }
}

// The options in use for a chart page: the program's when setGraphOptions supplied them, otherwise
// this window's own defaults; nullptr for table pages.
GraphOptions* CostEffectivenessWindow::options(Page page) const {
    switch (page) {
    case planePage: return planeOptions_;
    case acceptabilityPage: return acceptabilityOptions_;
    case evpiPage: return evpiOptions_;
    default: return nullptr;
    }
}

void CostEffectivenessWindow::setGraphOptions(GraphOptions* plane, GraphOptions* acceptability, GraphOptions* evpi) {
    // A null argument falls back to this window's own options for that chart, so none of the three
    // pointers is ever null. Options passed in are used in place, so they must outlive the window.
    planeOptions_ = plane != nullptr ? plane : &ownPlane_;
    acceptabilityOptions_ = acceptability != nullptr ? acceptability : &ownAcceptability_;
    evpiOptions_ = evpi != nullptr ? evpi : &ownEvpi_;
    drawCharts();
}

void CostEffectivenessWindow::showRun() {
    fillTables();
    drawCharts();
}

void CostEffectivenessWindow::drawCharts() {
    for (const Page page : {planePage, acceptabilityPage, evpiPage}) drawChart(page);
}

void CostEffectivenessWindow::drawChart(Page page) {
    QChart* chart = chartView(page)->chart();
    // The run box counts from 1, so run 1 reads results_ entry 0.
    const auto r = std::size_t(run_->value() - 1);
    // runs and strategies in results_ are both indexed by run. When results_ is empty after a
    // problem, or lacks the run, the chart is cleared instead.
    if (r >= results_.runs.size() || r >= results_.strategies.size()) {
        clearChart(chart);
        return;
    }
    const auto& a = results_.runs[r];
    // Titles get the run number only when there are several runs; the number comes from the
    // result, not the spin box.
    const QString runText = runs_.size() > 1 ? tr(" (run %1)").arg(a.run) : QString();
    if (page == planePage) drawCePlane(chart, a, results_.strategies[r], runText);
    if (page == acceptabilityPage) drawAcceptability(chart, a, runText);
    if (page == evpiPage) drawEvpi(chart, a, results_.populationFactor, runText);
    // The page's graph options are applied after every draw, so a redraw keeps the chosen styling.
    applyGraphOptions(*options(page), chart);
}

QWidget* CostEffectivenessWindow::openGraphOptions(bool modal) {
    const auto page = Page(pages_->currentIndex());
    // Table pages have no chart and give no dialog.
    if (chartView(page) == nullptr) return nullptr;
    // The dialog edits the page's options in place and redraws that page through the callback.
    // WA_DeleteOnClose frees the dialog once it closes.
    auto* dialog = new GraphOptionsDialog(*options(page), chartView(page), [this, page] { drawChart(page); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) dialog->exec();
    else dialog->show();
    // A modal dialog has already closed when exec returns and is deleted on close, so only a
    // non-modal dialog is returned.
    return modal ? nullptr : dialog;
}

}  // namespace quorix::app
