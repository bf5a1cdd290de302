#include "controller/app/convergencepage.h"

#include "controller/app/chartclear.h"
#include "controller/app/graphoptions.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/core/graphdata.h"

namespace quorix::app {

ConvergencePage::ConvergencePage(QWidget* parent) : QWidget(parent) {
    list_ = new QListWidget;
    list_->setObjectName("ConvervarList");
    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->hide();
    auto* view = new QChartView(chart_);
    view->setRenderHint(QPainter::Antialiasing);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Choose variable")));
    left->addWidget(list_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(view, 1);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { draw(); });
}

void ConvergencePage::setVariables(const std::vector<std::string>& names, std::vector<bool> errors, Values values) {
    errors_ = std::move(errors);
    values_ = std::move(values);
    const QSignalBlocker block(list_);
    list_->clear();
    for (const auto& name : names) list_->addItem(QString::fromStdString(name));
    if (!names.empty()) list_->setCurrentRow(0);
}

void ConvergencePage::clear() {
    const QSignalBlocker block(list_);
    list_->clear();
    values_ = {};
    clearChart(chart_);
    series_ = nullptr;
}

int ConvergencePage::pointCount() const { return series_ ? static_cast<int>(series_->count()) : 0; }

void ConvergencePage::draw() {
    const int v = list_->currentRow();
    if (v < 0 || !values_) return;
    if (static_cast<std::size_t>(v) < errors_.size() && errors_[static_cast<std::size_t>(v)]) {
        emit errorBox(tr("This output variable contains errors. A convergence graph is not shown."));
        return;
    }
    const auto means = controller::runningMeans(values_(v));
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(means.size()));
    double low = means.empty() ? 0 : means.front(), high = low;
    for (std::size_t k = 0; k < means.size(); ++k) {
        points.append(QPointF(static_cast<double>(k + 1), means[k]));
        low = std::min(low, means[k]);
        high = std::max(high, means[k]);
    }
    clearChart(chart_, list_->item(v)->text());
    series_ = new QLineSeries;
    QPen pen(QColor(0xd6, 0x27, 0x28));
    pen.setWidth(2);
    series_->setPen(pen);
    series_->replace(points);
    chart_->addSeries(series_);
    auto* x = new QValueAxis;
    x->setRange(1, std::max<double>(2, static_cast<double>(means.size())));
    x->setLabelFormat("%d");
    auto* y = new QValueAxis;
    const double pad = high > low ? (high - low) * 0.05 : std::max(1e-9, std::abs(high) * 0.05 + 1e-9);
    y->setRange(low - pad, high + pad);
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    series_->attachAxis(x);
    series_->attachAxis(y);
    if (graphOptions_) applyGraphOptions(*graphOptions_, chart_);
}

}  // namespace quorix::app
