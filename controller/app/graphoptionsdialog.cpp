#include "controller/app/graphoptionsdialog.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QXYSeries>

#include "controller/core/saveresults.h"

namespace quorix::app {

namespace {

QPushButton* swatch(const char* name) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setFixedSize(48, 20);
    return b;
}

void paintSwatch(QPushButton* b, const QColor& c) {
    b->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

QValueAxis* valueAxis(QChart* chart, Qt::Orientation orientation) {
    for (auto* axis : chart->axes(orientation))
        if (auto* v = qobject_cast<QValueAxis*>(axis); v && v->isVisible()) return v;
    return nullptr;
}

QLineEdit* edit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

}  // namespace

GraphOptionsDialog::GraphOptionsDialog(GraphOptions& options, QChartView* view, std::function<void()> redraw,
                                       QWidget* parent)
    : QDialog(parent), options_(options), view_(view), redraw_(std::move(redraw)) {
    setObjectName("graphoptions");
    auto* chart = view_->chart();

    auto* titles = new QGroupBox(tr("Titles"));
    auto* tl = new QGridLayout(titles);
    graphTitle_ = edit("GraphTitle");
    xTitle_ = edit("XTitle");
    yTitle_ = edit("YTitle");
    const struct {
        const char* label;
        QLineEdit* edit;
        std::optional<QString> GraphOptions::*text;
        std::optional<QFont> GraphOptions::*font;
    } titleRows[] = {{"Graph", graphTitle_, &GraphOptions::title, &GraphOptions::titleFont},
                     {"X-axis", xTitle_, &GraphOptions::xTitle, &GraphOptions::xTitleFont},
                     {"Y-axis", yTitle_, &GraphOptions::yTitle, &GraphOptions::yTitleFont}};
    int row = 0;
    for (const auto& r : titleRows) {
        tl->addWidget(new QLabel(tr(r.label)), row, 0);
        tl->addWidget(r.edit, row, 1);
        auto* font = new QPushButton(tr("Font"));
        tl->addWidget(font, row++, 2);
        connect(r.edit, &QLineEdit::textEdited, this, [this, r](const QString& text) {
            options_.*(r.text) = text;
            changed();
        });
        connect(font, &QPushButton::clicked, this, [this, r, chart] {
            QFont current = chart->titleFont();
            if (r.font != &GraphOptions::titleFont) {
                const auto orientation = r.font == &GraphOptions::xTitleFont ? Qt::Horizontal : Qt::Vertical;
                if (!chart->axes(orientation).isEmpty()) current = chart->axes(orientation).front()->titleFont();
            }
            chooseFont(r.font, current);
        });
    }

    auto* axes = new QGroupBox(tr("Axes"));
    auto* al = new QGridLayout(axes);
    auto* xLabelsFont = new QPushButton(tr("Font"));
    auto* yLabelsFont = new QPushButton(tr("Font"));
    al->addWidget(new QLabel(tr("X-axis labels")), 0, 0);
    al->addWidget(xLabelsFont, 0, 1);
    al->addWidget(new QLabel(tr("Y-axis labels")), 0, 2);
    al->addWidget(yLabelsFont, 0, 3);
    for (auto [button, font, orientation] :
         {std::tuple(xLabelsFont, &GraphOptions::xLabelsFont, Qt::Horizontal),
          std::tuple(yLabelsFont, &GraphOptions::yLabelsFont, Qt::Vertical)}) {
        connect(button, &QPushButton::clicked, this, [this, chart, font, orientation] {
            const auto list = chart->axes(orientation);
            chooseFont(font, list.isEmpty() ? this->QWidget::font() : list.front()->labelsFont());
        });
    }
    auto* scales = new QGroupBox(tr("Scales"));
    auto* sl = new QGridLayout(scales);
    int col = 1;
    for (const char* heading : {"Auto", "Minimum", "Maximum", "Ticks"}) sl->addWidget(new QLabel(tr(heading)), 0, col++);
    xAuto_ = new QCheckBox;
    xAuto_->setObjectName("xauto");
    yAuto_ = new QCheckBox;
    yAuto_->setObjectName("yauto");
    xMin_ = edit("Xminval");
    xMax_ = edit("XMaxval");
    yMin_ = edit("Yminval");
    yMax_ = edit("Ymaxval");
    xTicks_ = new QSpinBox;
    xTicks_->setObjectName("Xticks");
    yTicks_ = new QSpinBox;
    yTicks_->setObjectName("Yticks");
    for (auto* s : {xTicks_, yTicks_}) s->setRange(1, 20);
    sl->addWidget(new QLabel("X"), 1, 0);
    sl->addWidget(xAuto_, 1, 1);
    sl->addWidget(xMin_, 1, 2);
    sl->addWidget(xMax_, 1, 3);
    sl->addWidget(xTicks_, 1, 4);
    sl->addWidget(new QLabel("Y"), 2, 0);
    sl->addWidget(yAuto_, 2, 1);
    sl->addWidget(yMin_, 2, 2);
    sl->addWidget(yMax_, 2, 3);
    sl->addWidget(yTicks_, 2, 4);
    al->addWidget(scales, 1, 0, 1, 4);
    connect(xAuto_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        options_.xAuto = on;
        if (!on) {  // the shown scale becomes the fixed one
            options_.xMin = xMin_->text().toDouble();
            options_.xMax = xMax_->text().toDouble();
            options_.xTicks = xTicks_->value();
        }
        changed();
        showScale();
    });
    connect(yAuto_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        options_.yAuto = on;
        if (!on) {
            options_.yMin = yMin_->text().toDouble();
            options_.yMax = yMax_->text().toDouble();
            options_.yTicks = yTicks_->value();
        }
        changed();
        showScale();
    });
    for (auto [e, field] : {std::pair(xMin_, &GraphOptions::xMin), std::pair(xMax_, &GraphOptions::xMax),
                            std::pair(yMin_, &GraphOptions::yMin), std::pair(yMax_, &GraphOptions::yMax)}) {
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (!ok) return;  // a text that is not a number leaves the axis as it is
            options_.*field = v;
            changed();
        });
    }
    connect(xTicks_, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_) return;
        options_.xTicks = v;
        changed();
    });
    connect(yTicks_, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_) return;
        options_.yTicks = std::min(v, options_.yTicksMax);
        if (v > options_.yTicksMax) yTicks_->setValue(options_.yTicksMax);
        changed();
    });

    auto* graph = new QGroupBox(tr("Graph"));
    auto* gl = new QGridLayout(graph);
    colour_ = swatch("ColorSwatch");
    colour2_ = swatch("Color2Swatch");
    panelColour_ = swatch("PanelSwatch");
    backColour_ = swatch("BackSwatch");
    colour2Label_ = new QLabel(tr("Color"));
    auto* colourLabel = new QLabel(tr("Color"));
    gl->addWidget(colourLabel, 0, 0);
    gl->addWidget(colour_, 0, 1);
    gl->addWidget(colour2Label_, 1, 0);
    gl->addWidget(colour2_, 1, 1);
    gl->addWidget(new QLabel(tr("Panel color")), 2, 0);
    gl->addWidget(panelColour_, 2, 1);
    gl->addWidget(new QLabel(tr("Back color")), 3, 0);
    gl->addWidget(backColour_, 3, 1);
    gridLines_ = new QCheckBox(tr("Grid lines"));
    gridLines_->setObjectName("GridCheck");
    tipLabels_ = new QCheckBox(tr("Tip labels"));
    tipLabels_->setObjectName("TipCheck");
    gl->addWidget(gridLines_, 4, 0, 1, 2);
    gl->addWidget(tipLabels_, 5, 0, 1, 2);
    sizeLabel_ = new QLabel;
    size_ = new QSpinBox;
    size_->setObjectName("SizeSpin");
    size_->setRange(1, 10);
    gl->addWidget(sizeLabel_, 6, 0);
    gl->addWidget(size_, 6, 1);
    legendFont_ = new QPushButton(tr("Font"));
    auto* legendLabel = new QLabel(tr("Legend"));
    gl->addWidget(legendLabel, 7, 0);
    gl->addWidget(legendFont_, 7, 1);
    connect(colour_, &QPushButton::clicked, this, [this] { chooseColour(&GraphOptionsDialog::setColour, options_.colour); });
    connect(colour2_, &QPushButton::clicked, this,
            [this] { chooseColour(&GraphOptionsDialog::setColour2, options_.colour2); });
    connect(panelColour_, &QPushButton::clicked, this,
            [this] { chooseColour(&GraphOptionsDialog::setPanelColour, options_.panelColour); });
    connect(backColour_, &QPushButton::clicked, this,
            [this] { chooseColour(&GraphOptionsDialog::setBackColour, options_.backColour); });
    connect(gridLines_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        options_.gridLines = on;
        changed();
    });
    connect(tipLabels_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        options_.tipLabels = on;
        changed();
    });
    connect(size_, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_) return;
        options_.size = v;
        changed();
    });
    connect(legendFont_, &QPushButton::clicked, this,
            [this, chart] { chooseFont(&GraphOptions::legendFont, chart->legend()->font()); });

    // Only what the graph has is shown.
    const bool tornado = options_.tornado();
    const bool two = options_.kind == GraphKind::tornado2;
    colour2Label_->setVisible(two);
    colour2_->setVisible(two);
    tipLabels_->setVisible(tornado);
    // A graph of several series keeps a colour per series.
    colourLabel->setVisible(!options_.multiSeries());
    colour_->setVisible(!options_.multiSeries());
    legendLabel->setVisible(two || options_.multiSeries());
    legendFont_->setVisible(two || options_.multiSeries());
    const bool dots = options_.kind == GraphKind::scattergram || options_.kind == GraphKind::cePlane;
    sizeLabel_->setText(dots ? tr("Dot size") : tr("Line width"));
    const bool hasSize = options_.hasSize() && !(options_.kind == GraphKind::distribution &&
                                                 !qobject_cast<QXYSeries*>(chart->series().value(0)));
    sizeLabel_->setVisible(hasSize);
    size_->setVisible(hasSize);

    auto* menu = new QMenuBar;
    auto* file = menu->addMenu(tr("&File"));
    file->addAction(tr("Save graph to file"), this, &GraphOptionsDialog::saveGraphAsked);
    file->addAction(tr("Print graph"), this, &GraphOptionsDialog::printGraph);
    file->addAction(tr("Print graph to PDF"), this, &GraphOptionsDialog::printToPdfAsked);
    file->addAction(tr("Close"), this, &QDialog::accept);
    auto* close = new QPushButton(tr("&Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(titles);
    left->addWidget(axes);
    columns->addLayout(left, 1);
    columns->addWidget(graph);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    fillDialog();
}

void GraphOptionsDialog::fillDialog() {
    filling_ = true;
    auto* chart = view_->chart();
    setWindowTitle(options_.caption);
    graphTitle_->setText(chart->title().split("<br>").value(0));
    const auto xs = chart->axes(Qt::Horizontal), ys = chart->axes(Qt::Vertical);
    xTitle_->setText(xs.isEmpty() ? QString() : xs.front()->titleText());
    yTitle_->setText(ys.isEmpty() ? QString() : ys.front()->titleText());
    paintSwatch(colour_, options_.colour);
    paintSwatch(colour2_, options_.colour2);
    paintSwatch(panelColour_, options_.panelColour);
    paintSwatch(backColour_, options_.backColour);
    gridLines_->setChecked(options_.gridLines);
    tipLabels_->setChecked(options_.tipLabels);
    size_->setValue(options_.size);
    xTicks_->setValue(options_.xTicks);
    yTicks_->setMaximum(options_.yTicksMax);
    yTicks_->setValue(options_.yTicks);
    filling_ = false;
    showScale();
}

void GraphOptionsDialog::showScale() {
    filling_ = true;
    auto* chart = view_->chart();
    const auto text = [](double v) { return QString::number(v, 'g', 9); };
    const struct {
        Qt::Orientation orientation;
        bool automatic;
        QCheckBox* box;
        QLineEdit *min, *max;
        QSpinBox* ticks;
    } rows[] = {{Qt::Horizontal, options_.xAuto, xAuto_, xMin_, xMax_, xTicks_},
                {Qt::Vertical, options_.yAuto, yAuto_, yMin_, yMax_, yTicks_}};
    for (const auto& r : rows) {
        const bool barAxis = options_.tornado() && r.orientation == Qt::Vertical;
        auto* axis = valueAxis(chart, r.orientation);
        r.box->setChecked(r.automatic);
        r.min->setText(axis && !barAxis ? text(axis->min()) : QString());
        r.max->setText(axis && !barAxis ? text(axis->max()) : QString());
        r.min->setEnabled(!r.automatic && !barAxis && axis);
        r.max->setEnabled(!r.automatic && !barAxis && axis);
        // An automatic scale shows the drawing's own ticks.
        if (r.automatic && axis && !barAxis) r.ticks->setValue(std::clamp(axis->tickCount() - 1, 1, 20));
        r.ticks->setEnabled(!r.automatic || barAxis);
    }
    yAuto_->setEnabled(!options_.tornado());
    filling_ = false;
}

void GraphOptionsDialog::changed() {
    if (redraw_) redraw_();
    else applyGraphOptions(options_, view_->chart());
    view_->update();
}

void GraphOptionsDialog::chooseFont(std::optional<QFont> GraphOptions::*font, QFont current) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, current, this);
    if (!ok) return;
    options_.*font = chosen;
    changed();
}

void GraphOptionsDialog::chooseColour(void (GraphOptionsDialog::*set)(const QColor&), const QColor& current) {
    const QColor chosen = QColorDialog::getColor(current, this);
    if (chosen.isValid()) (this->*set)(chosen);
}

void GraphOptionsDialog::setColour(const QColor& colour) {
    options_.colour = colour;
    paintSwatch(colour_, colour);
    changed();
}

void GraphOptionsDialog::setColour2(const QColor& colour) {
    options_.colour2 = colour;
    paintSwatch(colour2_, colour);
    changed();
}

void GraphOptionsDialog::setPanelColour(const QColor& colour) {
    options_.panelColour = colour;
    paintSwatch(panelColour_, colour);
    changed();
}

void GraphOptionsDialog::setBackColour(const QColor& colour) {
    options_.backColour = colour;
    paintSwatch(backColour_, colour);
    changed();
}

bool GraphOptionsDialog::saveGraph(const QString& path, PictureFormat format) {
    const QString target = picturePath(path, format);
    if (saveChartPicture(view_, target, format)) return true;
    QMessageBox::critical(this, windowTitle(), tr("The graph could not be saved to %1.").arg(target));
    return false;
}

bool GraphOptionsDialog::printToPdf(const QString& path) {
    if (printChartToPdf(view_, path)) return true;
    QMessageBox::critical(this, windowTitle(), tr("The graph could not be printed to %1.").arg(path));
    return false;
}

void GraphOptionsDialog::saveGraphAsked() {
    const QStringList filters {tr("Scalable vector graphics (*.svg)"), tr("Portable network graphics (*.png)"),
                               tr("Bitmap (*.bmp)")};
    QFileDialog dialog(this, tr("Save graph to file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // The overwrite question below names the file as it will be written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const auto format = static_cast<PictureFormat>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())));
    const QString target = picturePath(dialog.selectedFiles().front(), format);
    if (QFileInfo::exists(target) &&
        QMessageBox::question(this, windowTitle(),
                              QString::fromStdString(controller::overwriteQuestion(target.toStdString())),
                              QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    saveGraph(target, format);
}

void GraphOptionsDialog::printGraph() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printChart(view_, *p); });
    preview.exec();
    view_->update();
}

void GraphOptionsDialog::printToPdfAsked() {
    QString path = QFileDialog::getSaveFileName(this, tr("Print graph to PDF"), {}, tr("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += ".pdf";
    printToPdf(path);
}

}  // namespace quorix::app
