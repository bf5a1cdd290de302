#pragma once
// The look of one of the controller's graphs: titles and fonts, axis
// scales and ticks, colours, grid lines, value labels and the line width or
// dot size. The page that draws a graph calls applyGraphOptions after every
// drawing, so the choices hold when another variable or run is drawn; the
// graph options dialog edits these and applies them at once.
//
// A tornado window keeps GraphKind::tornado (or tornado2, two series, the
// second in colour2), sets yTicksMax to its number of inputs and yTicks to
// its bar count, opens GraphOptionsDialog with a redraw that draws yTicks
// bars and then calls applyGraphOptions; its value axis is the horizontal
// one and its bar axis keeps its own scale.
#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <optional>

class QChart;
class QChartView;
class QPrinter;

namespace quorix::app {

enum class GraphKind { histogram = 0, convergence, distribution, scattergram, tornado, tornado2,
                       cePlane, acceptability, evpi };

struct GraphOptions {
    GraphKind kind = GraphKind::histogram;
    QString caption;  // the dialog's caption
    // A title typed in the dialog replaces the graph's own; unset keeps it.
    std::optional<QString> title, xTitle, yTitle;
    std::optional<QFont> titleFont, xTitleFont, yTitleFont, xLabelsFont, yLabelsFont, legendFont;
    QColor colour, colour2;  // colour2: the second series of a two-series tornado
    QColor panelColour = Qt::white, backColour = Qt::white;
    bool gridLines = true;
    bool xAuto = true, yAuto = true;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;  // used where the scale is not automatic
    int xTicks = 5, yTicks = 5;  // intervals between labelled ticks; for tornados yTicks is the bar count
    int yTicksMax = 20;
    int size = 3;               // line width or dot size, 1 to 10
    bool tipLabels = false;     // value labels on the series

    bool hasSize() const { return kind == GraphKind::convergence || kind == GraphKind::distribution ||
                                  kind == GraphKind::scattergram || kind == GraphKind::cePlane ||
                                  kind == GraphKind::acceptability || kind == GraphKind::evpi; }
    // The cost-effectiveness plane and acceptability curves: a series per
    // strategy, each in its own colour, which the options leave alone.
    bool multiSeries() const { return kind == GraphKind::cePlane || kind == GraphKind::acceptability; }
    bool tornado() const { return kind == GraphKind::tornado || kind == GraphKind::tornado2; }
};

GraphOptions defaultGraphOptions(GraphKind kind);

// The graphs' options, for the program's life.
struct GraphOptionsSet {
    GraphOptionsSet();
    GraphOptions& operator[](GraphKind kind) { return all[static_cast<std::size_t>(kind)]; }
    std::array<GraphOptions, 9> all;
};

// Colours, fonts, titles, grid lines, scales, ticks, labels and sizes of
// `options` onto the chart as drawn (its value axes and series).
void applyGraphOptions(const GraphOptions& options, QChart* chart);

// Picture files of a chart as shown in its view, of the view's size.
enum class PictureFormat { svg, png, bmp };
// The extension of a format (".svg").
QString pictureExtension(PictureFormat format);
// `path` with its extension replaced by the format's.
QString picturePath(const QString& path, PictureFormat format);
// Writes the picture to `path` as given; false when it cannot be written.
bool saveChartPicture(QChartView* view, const QString& path, PictureFormat format);
// Prints the chart on one page, scaled to fit.
void printChart(QChartView* view, QPrinter& printer);
// Prints the chart to a PDF file; false when it cannot be written.
bool printChartToPdf(QChartView* view, const QString& path);

}  // namespace quorix::app
