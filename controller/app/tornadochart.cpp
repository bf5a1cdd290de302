#include "controller/app/tornadochart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "controller/app/chartclear.h"

namespace quorix::app {

TornadoChart::TornadoChart(QWidget* parent) : QChartView(parent), chart_(new QChart) {
    setObjectName("SensChart");
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->hide();
    setChart(chart_);
    setRenderHint(QPainter::Antialiasing);
}

void TornadoChart::clear() {
    clearChart(chart_);
    labels_.clear();
    series_.clear();
}

void TornadoChart::draw(const QString& title, const QStringList& labels, const std::vector<TornadoSeries>& series) {
    clear();
    labels_ = labels;
    series_ = series;
    chart_->setTitle(title);
    chart_->legend()->setVisible(series.size() > 1);
    auto* bars = new QHorizontalBarSeries;
    double low = 0, high = 0;
    for (const auto& s : series) {
        auto* set = new QBarSet(s.name);
        set->setColor(s.colour);
        set->setLabelColor(Qt::black);
        for (double v : s.values) {
            set->append(v);
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        bars->append(set);
    }
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->setLabelsFormat("@value");
    bars->setLabelsPrecision(3);
    chart_->addSeries(bars);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    chart_->addAxis(categories, Qt::AlignLeft);
    bars->attachAxis(categories);
    auto* values = new QValueAxis;
    const double span = std::max(high - low, 1e-12);
    values->setRange(low - 0.2 * span, high + 0.2 * span);
    values->applyNiceNumbers();
    chart_->addAxis(values, Qt::AlignBottom);
    bars->attachAxis(values);
}

}  // namespace quorix::app
