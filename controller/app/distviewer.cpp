/*
 * Shows one distribution at a time in a chart, with a combo to pick it, one label and line edit
 * per parameter, a state line, and mean and standard deviation labels. choose makes the model for
 * the picked row against a table the viewer holds, then rebuilds the parameter edits. Every edit
 * calls update, which reads all edits into the model; the chart and moments are redrawn only when
 * the model's state is ok, while the state text is always refreshed. The first model is made
 * lazily when the window is shown. The graph options are shared by reference and applied after
 * each draw.
 */
#include "controller/app/distviewer.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/app/chartclear.h"
#include "controller/app/graphoptionsdialog.h"
#include "controller/core/distmodels/disttable.h"

namespace quorix::app {

namespace dm = controller::distmodels;

// options_ refers to the caller's options, which must outlive the viewer. Qt::Window makes the
// viewer its own window even when it has a parent.
DistViewer::DistViewer(GraphOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window), options_(options), table_(dm::defaultDisttable()) {
    setObjectName("distributions");
    setWindowTitle(tr("Distribution viewer"));
    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->hide();
    chart_->setTitleFont(QFont("Arial", 15, QFont::Bold));
    chart_->setTitleBrush(QColor(0, 0, 255));
    view_ = new QChartView(chart_);
    view_->setObjectName("DistChart");
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::NoRubberBand);

    combo_ = new QComboBox;
    combo_->setObjectName("DistCombo");
    for (const char* name : dm::distnames()) combo_->addItem(QString::fromUtf8(name));
    // All distributions fit in the drop-down list without scrolling.
    combo_->setMaxVisibleItems(static_cast<int>(dm::kDistCount));
    parBox_ = new QGroupBox(tr("Parameters"));
    parBox_->setObjectName("ParBox");
    parBox_->setFixedWidth(153);
    stateLabel_ = new QLabel;
    stateLabel_->setObjectName("StateLabel");
    QFont stateFont = stateLabel_->font();
    stateFont.setBold(true);
    stateFont.setPointSize(13);
    stateLabel_->setFont(stateFont);
    stateLabel_->setStyleSheet("color: red;");
    auto* moments = new QGroupBox(tr("First moments"));
    moments->setObjectName("MomentsBox");
    moments->setFixedSize(153, 73);
    meanLabel_ = new QLabel(moments);
    meanLabel_->setObjectName("MeanLabel");
    // Placed by fixed geometry inside the group box, which has no layout.
    meanLabel_->setGeometry(16, 24, 130, 18);
    stdevLabel_ = new QLabel(moments);
    stdevLabel_->setObjectName("StdevLabel");
    stdevLabel_->setGeometry(16, 48, 130, 18);

    auto* right = new QWidget;
    right->setObjectName("RightPanel");
    right->setFixedWidth(185);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(16, 24, 16, 8);
    rl->addWidget(combo_);
    rl->addWidget(parBox_);
    rl->addStretch(1);
    rl->addWidget(stateLabel_);
    rl->addWidget(moments);

    auto* close = new QPushButton(tr("Close"));
    close->setObjectName("CloseBut");
    close->setFixedSize(75, 25);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(view_, 1);
    top->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(579, 453);

    // The window's pop-up menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(tr("Copy to clipboard"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &DistViewer::copyToClipboard);
    auto* graphOptions = new QAction(tr("Graph options"), this);
    connect(graphOptions, &QAction::triggered, this, [this] { openGraphOptions(); });
    addAction(copy);
    addAction(graphOptions);
    view_->setContextMenuPolicy(Qt::NoContextMenu);  // the window's menu shows over the chart too

    // Picking a row rebuilds the model and its edits.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int row) { choose(row); });
}

DistViewer::~DistViewer() = default;

void DistViewer::showEvent(QShowEvent* event) {
    // Makes the model on first show, using row 0 when the combo has no current item.
    if (!model_) choose(std::max(0, combo_->currentIndex()));
    QWidget::showEvent(event);
}

void DistViewer::choose(int row) {
    // Rows outside the distribution list are ignored.
    if (row < 0 || row >= static_cast<int>(dm::kDistCount)) return;
    if (combo_->currentIndex() != row) {
        // Signals are blocked so that setting the combo doesn't call choose again.
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(row);
    }
    // A new model with its default values; its parameter edits are built below.
    model_ = dm::createDist(static_cast<std::size_t>(row), table_);
    // Empties the chart but keeps its title until update draws the new one.
    clearChart(chart_, chart_->title());
    buildEdits();
    update();
}

// Deletes the previous labels and edits, then stacks a label over an edit for each parameter, 50
// pixels apart. For example, 3 parameters give a box 170 high, with edits at 40, 90 and 140.
void DistViewer::buildEdits() {
    for (auto* w : labels_) delete w;
    for (auto* w : edits_) delete w;
    labels_.clear();
    edits_.clear();
    const auto n = static_cast<std::size_t>(model_->parcount);
    parBox_->setFixedHeight(50 * static_cast<int>(n) + 20);
    for (std::size_t i = 0; i < n; ++i) {
        const int top = 20 + 50 * static_cast<int>(i);
        auto* label = new QLabel(QString::fromStdString(model_->parnames[i]), parBox_);
        label->setGeometry(15, top, 97, 18);
        // Integer parameters show no decimals, the others three.
        auto* edit = new QLineEdit(QString::number(model_->parvals[i], 'f', model_->parint[i] ? 0 : 3), parBox_);
        edit->setObjectName(QString("ParEdit%1").arg(i));
        edit->setGeometry(15, top + 20, 50, 22);
        // show is needed because the box may already be visible when these children are added.
        label->show();
        edit->show();
        connect(edit, &QLineEdit::textChanged, this, [this] { update(); });
        labels_.push_back(label);
        edits_.push_back(edit);
    }
}

void DistViewer::update() {
    std::vector<std::optional<double>> values;
    for (auto* edit : edits_) {
        bool ok = false;
        // Text that doesn't parse as a number is passed as nullopt, and the model decides its
        // state from that.
        const double v = edit->text().trimmed().toDouble(&ok);
        values.push_back(ok ? std::optional(v) : std::nullopt);
    }
    model_->readpars(values, table_);
    if (model_->state == dm::DistState::ok) {
        draw(model_->drawchart());
        meanLabel_->setText(QString::fromStdString(model_->meanlabel()));
        stdevLabel_->setText(QString::fromStdString(model_->stdevlabel()));
    }
    stateLabel_->setText(QString::fromStdString(model_->showstate()));
}

void DistViewer::draw(const dm::DistChart& points) {
    clearChart(chart_, QString::fromStdString(points.title));
    auto* y = new QValueAxis;
    // The y axis runs from 0 to 5% above the highest finite value, so 0.8 gives 0.84. With no
    // positive finite value it runs from 0 to 1.
    double highest = 0;
    for (double v : points.y)
        if (std::isfinite(v)) highest = std::max(highest, v);
    y->setRange(0, highest > 0 ? highest * 1.05 : 1);
    if (points.bars) {
        auto* set = new QBarSet(QString());
        QStringList labels;
        // One bar category per x value, labelled with up to 10 significant digits.
        for (std::size_t i = 0; i < points.x.size(); ++i) {
            *set << points.y[i];
            labels << QString::number(points.x[i], 'g', 10);
        }
        auto* series = new QBarSeries;
        series->setBarWidth(0.5);
        series->append(set);
        chart_->addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(labels);
        chart_->addAxis(x, Qt::AlignBottom);
        chart_->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    } else {
        auto* series = new QLineSeries;
        QList<QPointF> list;
        for (std::size_t i = 0; i < points.x.size(); ++i)
            if (std::isfinite(points.y[i])) list.append(QPointF(points.x[i], points.y[i]));
        series->replace(list);
        chart_->addSeries(series);
        auto* x = new QValueAxis;
        // When the last x doesn't exceed the first, the range is widened by 1e-9 so the axis still
        // has width.
        if (!points.x.empty()) x->setRange(points.x.front(), std::max(points.x.back(), points.x.front() + 1e-9));
        chart_->addAxis(x, Qt::AlignBottom);
        chart_->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    applyGraphOptions(options_, chart_);
}

// Counts the points of the first series: the values in the first bar set, or the line's points; 0
// when the chart has no series or an unknown one.
int DistViewer::pointCount() const {
    const auto series = chart_->series();
    if (series.isEmpty()) return 0;
    if (auto* bars = qobject_cast<QBarSeries*>(series.front())) return bars->barSets().value(0)->count();
    if (auto* line = qobject_cast<QLineSeries*>(series.front())) return static_cast<int>(line->count());
    return 0;
}

QWidget* DistViewer::openGraphOptions(bool modal) {
    // After each change in the dialog, the whole chart is redrawn when the model is ok; otherwise
    // the options are only reapplied to what is shown.
    auto* dialog = new GraphOptionsDialog(options_, view_, [this] {
        if (model_ && model_->state == dm::DistState::ok) draw(model_->drawchart());
        else applyGraphOptions(options_, chart_);
    }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) dialog->exec();
    else dialog->show();
    return modal ? nullptr : dialog;
}

// Copies an image of the chart view, not its data.
void DistViewer::copyToClipboard() { QApplication::clipboard()->setPixmap(view_->grab()); }

}  // namespace quorix::app
