#include "controller/app/scatterpage.h"

#include "controller/app/chartclear.h"
#include "controller/app/graphoptions.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/core/graphdata.h"

namespace quorix::app {

namespace {
const QString kInputs = QObject::tr("Input variables");
const QString kOutputs = QObject::tr("Output variables");
}  // namespace

ScatterPage::ScatterPage(QWidget* parent) : QWidget(parent) {
    xCombo_ = new QComboBox;
    xCombo_->setObjectName("XCombo");
    xCombo_->addItems({kInputs, kOutputs});
    yCombo_ = new QComboBox;
    yCombo_->setObjectName("YCombo");
    yCombo_->addItems({kOutputs, kInputs});
    xList_ = new QListWidget;
    xList_->setObjectName("ScatInList");
    yList_ = new QListWidget;
    yList_->setObjectName("ScatoutList");
    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->hide();
    auto* view = new QChartView(chart_);
    view->setRenderHint(QPainter::Antialiasing);

    auto* xBox = new QGroupBox(tr("X-axis"));
    auto* xLayout = new QVBoxLayout(xBox);
    xLayout->addWidget(xCombo_);
    xLayout->addWidget(xList_);
    auto* yBox = new QGroupBox(tr("Y-axis"));
    auto* yLayout = new QVBoxLayout(yBox);
    yLayout->addWidget(yCombo_);
    yLayout->addWidget(yList_);
    auto* left = new QVBoxLayout;
    left->addWidget(xBox, 1);
    left->addWidget(yBox, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(view, 1);

    connect(xCombo_, &QComboBox::currentIndexChanged, this, [this] { fill(xCombo_, xList_), draw(); });
    connect(yCombo_, &QComboBox::currentIndexChanged, this, [this] { fill(yCombo_, yList_), draw(); });
    connect(xList_, &QListWidget::currentRowChanged, this, [this] { draw(); });
    connect(yList_, &QListWidget::currentRowChanged, this, [this] { draw(); });
}

const shared::TResultRec* ScatterPage::record(QComboBox* combo) const {
    const bool inputs = combo->currentText() == kInputs;
    const auto& get = inputs ? source_.inputs : source_.outputs;
    return get ? get() : nullptr;
}

void ScatterPage::fill(QComboBox* combo, QListWidget* list) {
    const QSignalBlocker block(list);
    list->clear();
    if (const auto* rec = record(combo))
        for (const auto& name : rec->varnames)
            list->addItem(QString::fromStdString(controller::scatterListName(name, shortAddresses_)));
    if (list->count() > 0) list->setCurrentRow(0);
}

QStringList ScatterPage::setSource(Source source, bool shortAddresses) {
    source_ = std::move(source);
    shortAddresses_ = shortAddresses;
    fill(xCombo_, xList_);
    fill(yCombo_, yList_);
    QStringList errors;
    if (xList_->count() == 0) errors << tr("No Quorix input variables in spreadsheet");
    if (yList_->count() == 0) errors << tr("No Quorix output variables in spreadsheet");
    if (errors.isEmpty()) draw();
    return errors;
}

void ScatterPage::clear() {
    source_ = {};
    xList_->clear();
    yList_->clear();
    clearChart(chart_);
    series_ = nullptr;
}

int ScatterPage::pointCount() const { return series_ ? static_cast<int>(series_->count()) : 0; }

void ScatterPage::draw() {
    const auto* xr = record(xCombo_);
    const auto* yr = record(yCombo_);
    const int a = xList_->currentRow(), b = yList_->currentRow();
    if (xr == nullptr || yr == nullptr || a < 0 || b < 0 || static_cast<std::size_t>(a) >= xr->varvalues.size() ||
        static_cast<std::size_t>(b) >= yr->varvalues.size())
        return;
    const auto& xs = xr->varvalues[static_cast<std::size_t>(a)];
    const auto& ys = yr->varvalues[static_cast<std::size_t>(b)];
    const QString xName = QString::fromStdString(xr->varnames[static_cast<std::size_t>(a)]);
    const QString yName = QString::fromStdString(yr->varnames[static_cast<std::size_t>(b)]);
    // Pairs exist only where both variables have a value (a run output has
    // one per run, an input one per iteration).
    const std::size_t n = std::min(xs.size(), ys.size());
    clearChart(chart_);
    chart_->setTitle("Scatterplot " + xName + " vs " + yName + "<br>Pearson's rho: " +
                     QString::fromStdString(controller::pearsonText({xs.data(), n}, {ys.data(), n})));
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) points.append(QPointF(xs[i], ys[i]));
    series_ = new QScatterSeries;
    series_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series_->setMarkerSize(3);
    series_->setColor(QColor(0x1f, 0x77, 0xb4));
    series_->setBorderColor(QColor(0x1f, 0x77, 0xb4));
    series_->replace(points);
    chart_->addSeries(series_);
    auto range = [](const std::vector<double>& v, std::size_t count) {
        auto [lo, hi] = std::minmax_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count));
        double l = count ? *lo : 0, h = count ? *hi : 1;
        const double pad = h > l ? (h - l) * 0.05 : 1;
        return std::pair(l - pad, h + pad);
    };
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    const auto [xl, xh] = range(xs, n);
    const auto [yl, yh] = range(ys, n);
    x->setRange(xl, xh);
    y->setRange(yl, yh);
    x->setTitleText(xName);
    y->setTitleText(yName);
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    series_->attachAxis(x);
    series_->attachAxis(y);
    if (graphOptions_) applyGraphOptions(*graphOptions_, chart_);
}

}  // namespace quorix::app
