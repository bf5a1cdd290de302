#include "controller/app/histogrampage.h"

#include "controller/app/chartclear.h"
#include "controller/app/graphoptions.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

namespace quorix::app {

HistogramPage::HistogramPage(QWidget* parent) : QWidget(parent) {
    list_ = new QListWidget;
    list_->setObjectName("HistvarList");
    binsSpin_ = new QSpinBox;
    binsSpin_->setObjectName("BinsSpin");
    binsSpin_->setRange(10, 100);
    binsSpin_->setSingleStep(5);
    binsSpin_->setValue(20);
    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->hide();
    view_ = new QChartView(chart_);
    view_->setRenderHint(QPainter::Antialiasing);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Choose variable")));
    left->addWidget(list_, 1);
    left->addWidget(new QLabel(tr("Number of bins:")));
    left->addWidget(binsSpin_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(view_, 1);

    connect(list_, &QListWidget::currentRowChanged, this, [this] { draw(); });
    connect(binsSpin_, &QSpinBox::valueChanged, this, [this](int bins) {
        draw();
        emit binsChanged(bins);
    });
}

void HistogramPage::setVariables(const std::vector<std::string>& names, std::vector<bool> errors,
                                 std::int64_t valueCount, SortedValues values) {
    errors_ = std::move(errors);
    values_ = std::move(values);
    const auto range = controller::binsRange(valueCount);
    const QSignalBlocker block(binsSpin_);
    binsSpin_->setRange(range.min, std::max(range.min, range.max));
    const QSignalBlocker blockList(list_);
    list_->clear();
    for (const auto& name : names) list_->addItem(QString::fromStdString(name));
    if (!names.empty()) {
        list_->setCurrentRow(0);
        draw();
    }
}

void HistogramPage::clear() {
    const QSignalBlocker blockList(list_);
    list_->clear();
    values_ = {};
    bars_.clear();
    clearChart(chart_);
}

void HistogramPage::setBins(int bins) { binsSpin_->setValue(bins); }

int HistogramPage::bins() const { return binsSpin_->value(); }

void HistogramPage::draw() {
    const int v = list_->currentRow();
    if (v < 0 || !values_) return;
    if (static_cast<std::size_t>(v) < errors_.size() && errors_[static_cast<std::size_t>(v)]) {
        emit errorBox(tr("This output variable contains errors. A histogram is not shown."));
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    bars_ = controller::histogramBars(values_(v), std::max(10, binsSpin_->value()));
    clearChart(chart_, list_->item(v)->text());

    auto* set = new QBarSet(QString());
    set->setColor(QColor(0x1f, 0x77, 0xb4));
    set->setBorderColor(QColor(0x1f, 0x77, 0xb4));
    QStringList labels;
    std::int64_t highest = 0;
    for (const auto& bar : bars_) {
        *set << static_cast<qreal>(bar.count);
        labels << QString::number(bar.centre, 'g', 4);
        highest = std::max(highest, bar.count);
    }
    auto* series = new QBarSeries;
    series->setBarWidth(0.95);
    series->append(set);
    chart_->addSeries(series);
    // The bars stand on categories; the values show on a value axis over
    // the same span (from the smallest value to the last bin's end).
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setVisible(false);
    auto* values = new QValueAxis;
    if (bars_.size() > 1) {
        const double width = bars_[1].centre - bars_[0].centre;
        values->setRange(bars_.front().centre - width / 2, bars_.back().centre + width / 2);
    } else {
        values->setRange(bars_.front().centre - 0.5, bars_.front().centre + 0.5);
    }
    values->setTickCount(7);
    values->setGridLineVisible(false);
    chart_->addAxis(values, Qt::AlignBottom);
    auto* y = new QValueAxis;
    y->setRange(0, static_cast<double>(highest) * 1.05 + 1);
    y->setLabelFormat("%d");
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    if (graphOptions_) applyGraphOptions(*graphOptions_, chart_);
    QApplication::restoreOverrideCursor();
}

}  // namespace quorix::app
