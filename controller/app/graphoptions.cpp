#include "controller/app/graphoptions.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QLegend>
#include <QPainter>
#include <QPrinter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QXYSeries>

namespace quorix::app {

GraphOptions defaultGraphOptions(GraphKind kind) {
    GraphOptions o;
    o.kind = kind;
    switch (kind) {
        case GraphKind::histogram:
            o.caption = "Histogram options";
            o.colour = QColor(0, 0, 255);
            break;
        case GraphKind::convergence:
            o.caption = "Convergence graph options";
            o.colour = QColor(0, 128, 0);
            break;
        case GraphKind::distribution:
            o.caption = "Distribution graph options";
            o.colour = QColor(255, 0, 0);
            break;
        case GraphKind::scattergram:
            o.caption = "Scattergram options";
            o.colour = QColor(0, 255, 0);
            break;
        case GraphKind::tornado:
        case GraphKind::tornado2:
            o.caption = "Tornado graph options";
            o.colour = QColor(255, 0, 0);
            o.colour2 = QColor(0, 128, 0);
            // The windows' own bar count and value labels until changed.
            o.yTicks = o.yTicksMax = 20;
            o.tipLabels = true;
            break;
        case GraphKind::cePlane:
            o.caption = "Cost-effectiveness plane options";
            o.size = 2;
            break;
        case GraphKind::acceptability:
            o.caption = "Acceptability curve options";
            o.size = 2;
            break;
        case GraphKind::evpi:
            o.caption = "EVPI curve options";
            o.colour = QColor(128, 0, 128);
            o.size = 2;
            break;
    }
    return o;
}

GraphOptionsSet::GraphOptionsSet() {
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = defaultGraphOptions(static_cast<GraphKind>(k));
}

namespace {

void applyAxis(const GraphOptions& o, QAbstractAxis* axis, bool horizontal) {
    axis->setGridLineVisible(o.gridLines);
    const auto& titleText = horizontal ? o.xTitle : o.yTitle;
    const auto& titleFont = horizontal ? o.xTitleFont : o.yTitleFont;
    const auto& labelsFont = horizontal ? o.xLabelsFont : o.yLabelsFont;
    if (titleText) axis->setTitleText(*titleText);
    if (titleFont) axis->setTitleFont(*titleFont);
    if (labelsFont) axis->setLabelsFont(*labelsFont);
    auto* values = qobject_cast<QValueAxis*>(axis);
    if (values == nullptr || !axis->isVisible()) return;
    // The tornados' value axis is the horizontal one; their bar axis keeps
    // its own scale.
    const bool automatic = horizontal ? o.xAuto : (o.yAuto || o.tornado());
    // An automatic scale keeps the drawing's own range and ticks.
    if (automatic) return;
    const double lo = horizontal ? o.xMin : o.yMin, hi = horizontal ? o.xMax : o.yMax;
    if (lo < hi) values->setRange(lo, hi);
    values->setTickCount((horizontal ? o.xTicks : o.yTicks) + 1);
}

}  // namespace

void applyGraphOptions(const GraphOptions& o, QChart* chart) {
    if (o.title) chart->setTitle(*o.title);
    if (o.titleFont) chart->setTitleFont(*o.titleFont);
    if (o.legendFont) chart->legend()->setFont(*o.legendFont);
    chart->setBackgroundBrush(o.panelColour);
    chart->setPlotAreaBackgroundBrush(o.backColour);
    chart->setPlotAreaBackgroundVisible(true);
    for (auto* axis : chart->axes(Qt::Horizontal)) applyAxis(o, axis, true);
    for (auto* axis : chart->axes(Qt::Vertical)) applyAxis(o, axis, false);
    int index = 0;
    for (auto* series : chart->series()) {
        const QColor colour = index == 1 && o.kind == GraphKind::tornado2 ? o.colour2 : o.colour;
        if (o.multiSeries()) {
            // Each strategy keeps its colour; the size and labels apply.
            // Guides (the axes' zero lines) stay as drawn; means stay larger.
            if (series->property("guide").toBool()) {
            } else if (auto* scatter = qobject_cast<QScatterSeries*>(series)) {
                scatter->setMarkerSize(scatter->property("mean").toBool() ? o.size + 11.0 : o.size + 2.0);
                scatter->setPointLabelsVisible(o.tipLabels);
            } else if (auto* line = qobject_cast<QXYSeries*>(series)) {
                QPen pen = line->pen();
                // The acceptability frontier is drawn wider than the curves.
                pen.setWidthF(line->property("frontier").toBool() ? o.size * 4.0 : o.size);
                line->setPen(pen);
            }
            ++index;
            continue;
        }
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            const auto sets = bars->barSets();
            for (int s = 0; s < sets.size(); ++s) {
                const QColor c = s == 1 && o.kind == GraphKind::tornado2 ? o.colour2 : colour;
                sets[s]->setColor(c);
                sets[s]->setBorderColor(c);
            }
            bars->setLabelsVisible(o.tipLabels);
        } else if (auto* scatter = qobject_cast<QScatterSeries*>(series)) {
            scatter->setColor(colour);
            scatter->setBorderColor(colour);
            scatter->setMarkerSize(o.size + 2.0);
            scatter->setPointLabelsVisible(o.tipLabels);
        } else if (auto* line = qobject_cast<QXYSeries*>(series)) {
            QPen pen = line->pen();
            pen.setColor(colour);
            pen.setWidth(o.size);
            line->setPen(pen);
            line->setPointLabelsVisible(o.tipLabels);
        }
        ++index;
    }
}

QString pictureExtension(PictureFormat format) {
    switch (format) {
        case PictureFormat::svg: return ".svg";
        case PictureFormat::png: return ".png";
        case PictureFormat::bmp: return ".bmp";
    }
    return {};
}

QString picturePath(const QString& path, PictureFormat format) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString base = path;
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty()) base.chop(suffix.size() + 1);
    return base + pictureExtension(format);
}

bool saveChartPicture(QChartView* view, const QString& path, PictureFormat format) {
    if (format == PictureFormat::svg) {
        QSvgGenerator svg;
        svg.setFileName(path);
        // At the CSS 96 dots per inch the picture shows at the chart's size.
        svg.setResolution(96);
        svg.setSize(view->size());
        svg.setViewBox(QRect(QPoint(0, 0), view->size()));
        svg.setTitle(view->chart()->title());
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        view->render(&painter);
        return painter.end() && QFileInfo(path).size() > 0;
    }
    return view->grab().save(path, format == PictureFormat::png ? "PNG" : "BMP");
}

void printChart(QChartView* view, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF size = view->size();
    const double scale = std::min(page.width() / size.width(), page.height() / size.height());
    painter.scale(scale, scale);
    view->render(&painter);
    painter.end();
}

bool printChartToPdf(QChartView* view, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(QPageLayout::Landscape);
    printChart(view, printer);
    return QFileInfo(path).size() > 0;
}

}  // namespace quorix::app
