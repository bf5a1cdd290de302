#include "controller/app/cecharts.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "controller/app/chartclear.h"

namespace quorix::app {

namespace {

void reset(QChart* chart, const QString& title) {
    clearChart(chart, title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

QValueAxis* axis(QChart* chart, Qt::Alignment where, const QString& title) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setLabelFormat("%.6g");
    chart->addAxis(a, where);
    return a;
}

void attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A range with a margin, never empty.
std::pair<double, double> padded(double lo, double hi) {
    if (!(lo <= hi)) return {-1, 1};
    const double span = hi - lo > 0 ? hi - lo : std::max(std::fabs(hi), 1.0);
    return {lo - 0.05 * span, hi + 0.05 * span};
}

// A grey line through the origin of one axis, not in the legend.
void zeroLine(QChart* chart, QValueAxis* x, QValueAxis* y, bool vertical) {
    auto* line = new QLineSeries;
    QPen pen(QColor(110, 110, 110));
    pen.setWidthF(1);
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    line->setProperty("guide", true);
    if (vertical) line->append(QList<QPointF> {{0, y->min()}, {0, y->max()}});
    else line->append(QList<QPointF> {{x->min(), 0}, {x->max(), 0}});
    attach(chart, line, x, y);
    for (auto* marker : chart->legend()->markers(line)) marker->setVisible(false);
}

}  // namespace

QColor strategyColour(std::size_t index) {
    static const QColor palette[] {QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),
                                   QColor(255, 127, 14), QColor(148, 103, 189), QColor(140, 86, 75),
                                   QColor(227, 119, 194), QColor(23, 190, 207)};
    return palette[index % std::size(palette)];
}

void drawCePlane(QChart* chart, const controller::CeAnalysis& a, const std::vector<controller::CeStrategy>& st,
                 const QString& runText) {
    const std::size_t ref = a.table.reference;
    reset(chart, QObject::tr("Cost-effectiveness plane against %1%2")
                     .arg(QString::fromStdString(a.table.rows[ref].name), runText));
    auto* x = axis(chart, Qt::AlignBottom, QObject::tr("Incremental effect"));
    auto* y = axis(chart, Qt::AlignLeft, QObject::tr("Incremental cost"));
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    std::vector<QScatterSeries*> means;
    for (std::size_t j = 0; j < st.size(); ++j) {
        if (j == ref) continue;
        auto* points = new QScatterSeries;
        points->setName(QString::fromStdString(st[j].name));
        points->setColor(strategyColour(j));
        points->setBorderColor(strategyColour(j));
        const std::size_t n = st[j].costs.size(), step = std::max<std::size_t>(1, (n + kPlanePoints - 1) / kPlanePoints);
        QList<QPointF> list;
        for (std::size_t i = 0; i < n; i += step) {
            const double dx = st[j].effects[i] - st[ref].effects[i], dy = st[j].costs[i] - st[ref].costs[i];
            list.append({dx, dy});
            xlo = std::min(xlo, dx), xhi = std::max(xhi, dx), ylo = std::min(ylo, dy), yhi = std::max(yhi, dy);
        }
        points->append(list);
        attach(chart, points, x, y);
        // The mean as a larger dark-edged marker.
        auto* mean = new QScatterSeries;
        mean->setName(QObject::tr("Mean of %1").arg(QString::fromStdString(st[j].name)));
        mean->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        mean->setMarkerSize(13);
        mean->setProperty("mean", true);
        mean->setBrush(strategyColour(j).darker(150));
        mean->setPen(QPen(Qt::black, 2));
        mean->append(a.table.rows[j].incEffect, a.table.rows[j].incCost);
        means.push_back(mean);
    }
    const auto [x0, x1] = padded(xlo, xhi);
    const auto [y0, y1] = padded(ylo, yhi);
    x->setRange(x0, x1);
    y->setRange(y0, y1);
    x->applyNiceNumbers();
    y->applyNiceNumbers();
    zeroLine(chart, x, y, true);
    zeroLine(chart, x, y, false);
    // The means above the clouds.
    for (auto* mean : means) attach(chart, mean, x, y);
}

void drawAcceptability(QChart* chart, const controller::CeAnalysis& a, const QString& runText) {
    reset(chart, QObject::tr("Cost-effectiveness acceptability curves%1").arg(runText));
    auto* x = axis(chart, Qt::AlignBottom, QObject::tr("Willingness to pay per unit of effect"));
    auto* y = axis(chart, Qt::AlignLeft, QObject::tr("Probability cost-effective"));
    // The frontier first, wide and pale, so that the curves show on it.
    auto* frontier = new QLineSeries;
    frontier->setName(QObject::tr("Acceptability frontier"));
    frontier->setProperty("frontier", true);
    QPen wide(QColor(150, 150, 150, 120));
    wide.setWidthF(8);
    frontier->setPen(wide);
    QList<QPointF> f;
    for (std::size_t i = 0; i < a.curve.size(); ++i) {
        const auto& p = a.curve[i];
        // A change of strategy is a vertical step at its threshold.
        if (i > 0 && a.curve[i - 1].optimal != p.optimal)
            f.append({p.lambda, a.curve[i - 1].probability[a.curve[i - 1].optimal]});
        f.append({p.lambda, p.probability[p.optimal]});
    }
    frontier->append(f);
    attach(chart, frontier, x, y);
    for (std::size_t j = 0; j < a.table.rows.size(); ++j) {
        auto* curve = new QLineSeries;
        curve->setName(QString::fromStdString(a.table.rows[j].name));
        QPen pen(strategyColour(j));
        pen.setWidthF(2);
        curve->setPen(pen);
        QList<QPointF> list;
        for (const auto& p : a.curve) list.append({p.lambda, p.probability[j]});
        curve->append(list);
        attach(chart, curve, x, y);
    }
    x->setRange(a.curve.empty() ? 0 : a.curve.front().lambda,
                a.curve.empty() || a.curve.back().lambda <= a.curve.front().lambda ? 1 : a.curve.back().lambda);
    y->setRange(0, 1);
    y->setTickCount(6);
}

void drawEvpi(QChart* chart, const controller::CeAnalysis& a, std::optional<double> factor, const QString& runText) {
    reset(chart, (factor ? QObject::tr("Population EVPI%1") : QObject::tr("EVPI per person%1")).arg(runText));
    chart->legend()->setVisible(false);
    auto* x = axis(chart, Qt::AlignBottom, QObject::tr("Willingness to pay per unit of effect"));
    auto* y = axis(chart, Qt::AlignLeft, factor ? QObject::tr("Population EVPI") : QObject::tr("EVPI"));
    auto* line = new QLineSeries;
    line->setName(factor ? QObject::tr("Population EVPI") : QObject::tr("EVPI"));
    double hi = 0;
    QList<QPointF> list;
    for (const auto& p : a.curve) {
        const double v = p.evpi * factor.value_or(1);
        list.append({p.lambda, v});
        if (std::isfinite(v)) hi = std::max(hi, v);
    }
    line->append(list);
    attach(chart, line, x, y);
    x->setRange(a.curve.empty() ? 0 : a.curve.front().lambda,
                a.curve.empty() || a.curve.back().lambda <= a.curve.front().lambda ? 1 : a.curve.back().lambda);
    y->setRange(0, hi > 0 ? hi * 1.05 : 1);
    y->applyNiceNumbers();
}

}  // namespace quorix::app
