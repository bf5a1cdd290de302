// quorix-screenshots: runs the controller offscreen on a workbook and saves
// a picture of the main window, each result page and each dialog, for the
// documentation (scripts/screenshots).
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "controller/app/correlationwindow.h"
#include "controller/app/costeffectivenesswindow.h"
#include "controller/app/distviewer.h"
#include "controller/app/mainwindow.h"
#include "controller/app/optimisationpage.h"
#include "controller/app/sensitivitywindow.h"
#include "controller/app/univariatewindow.h"
#include "controller/app/workbookwindow.h"

namespace {

bool save(QWidget* widget, const QString& path) {
    QApplication::processEvents();
    if (widget == nullptr || !widget->grab().save(path)) {
        std::fprintf(stderr, "quorix-screenshots: cannot save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The analysis windows (false when one could not be saved); the univariate sensitivity last, as its scenarios
// replace the run's results.
bool saveAnalysisWindows(quorix::app::MainWindow& window, const QDir& out) {
    bool failed = false;
    auto* sensitivity = qobject_cast<quorix::app::SensitivityWindow*>(window.openDialog("sensitivity"));
    failed |= !save(sensitivity, out.filePath("sensitivity-tornado.png"));
    if (sensitivity) {
        sensitivity->showPage(1);
        failed |= !save(sensitivity, out.filePath("sensitivity-table.png"));
        sensitivity->close();
    }
    // The example's two strategies are guessed from its output names.
    auto* ce = qobject_cast<quorix::app::CostEffectivenessWindow*>(window.openDialog("costeffectiveness"));
    using Ce = quorix::app::CostEffectivenessWindow;
    const struct {
        Ce::Page page;
        const char* file;
    } cePages[] = {{Ce::decisionPage, "ce-window-table.png"},
                   {Ce::planePage, "ce-window-plane.png"},
                   {Ce::acceptabilityPage, "ce-window-acceptability.png"},
                   {Ce::evpiPage, "ce-window-evpi.png"}};
    for (const auto& p : cePages) {
        if (ce) ce->showPage(p.page);
        failed |= !save(ce, out.filePath(p.file));
    }
    if (ce) ce->close();
    auto* correlation = qobject_cast<quorix::app::CorrelationWindow*>(window.openDialog("correlation"));
    if (correlation) {
        correlation->paste("1\t\t\r\n0.9\t1\t\r\n0.9\t-0.9\t1\r\n");
        correlation->check();
    }
    failed |= !save(correlation, out.filePath("dialog-correlation.png"));
    if (correlation) correlation->close();
    QWidget* conditions = window.openDialog("conditions");
    failed |= !save(conditions, out.filePath("dialog-conditions.png"));
    if (conditions) conditions->close();
    auto* univariate = qobject_cast<quorix::app::UnivariateWindow*>(window.openDialog("univariate"));
    failed |= !save(univariate, out.filePath("univariate-tornado.png"));
    if (univariate) {
        univariate->showPage(1);
        failed |= !save(univariate, out.filePath("univariate-table.png"));
        univariate->close();
    }
    return !failed;
}

// View > Workbook on the first sheet, its first sampling cell selected.
bool saveWorkbookWindow(quorix::app::MainWindow& window, const QDir& out) {
    auto* book = window.workbookWindow();
    book->show();
    if (auto* model = book->model(0)) {
        QModelIndex pick;
        for (int r = 0; r < std::min(model->rowCount(), 40) && !pick.isValid(); ++r)
            for (int c = 0; c < std::min(model->columnCount(), 12) && !pick.isValid(); ++c)
                if (model->kind(model->index(r, c)) == quorix::controller::CellKind::random) pick = model->index(r, c);
        if (pick.isValid()) book->view(0)->setCurrentIndex(pick);
    }
    const bool saved = save(book, out.filePath("workbook.png"));
    book->close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorix-screenshots WORKBOOK OUTDIR\n");
        return 2;
    }
    const QString workbook = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir program;
    quorix::app::MainWindowOptions options;
    options.programDir = program.path();
    options.settingsPath = program.filePath("quorix.ini");
    options.hostProgram = QCoreApplication::applicationDirPath() + "/quorix-host";
    quorix::app::MainWindow window(options);
    bool failed = false;
    window.setBoxHandler([](quorix::app::MainWindow::Box, const QString& text) {
        std::fprintf(stderr, "quorix-screenshots: %s\n", qPrintable(text));
    });
    window.resize(1100, 680);
    window.show();
    if (!window.openWorkbook(workbook)) return 1;
    for (const char* box : {"CompCheck", "SortCheck", "InpCheck", "ConverCheck", "ScatterCheck"})
        window.findChild<QCheckBox*>(box)->setChecked(true);
    window.findChild<QSpinBox*>("ItSpin")->setValue(2000);
    failed |= !save(&window, out.filePath("main-window.png"));
    // The Optimization page as the screening example would use it.
    auto* optimisation = window.findChild<QCheckBox*>("OptiCheck");
    optimisation->setChecked(true);
    window.settings().optimisation.name = "interval";
    window.settings().optimisation.method = quorix::controller::OptiMethod::simplex;
    window.settings().optimisation.amNoisy = true;
    window.settings().optimizationByRun = true;
    window.optimisationPage()->showSettings();
    failed |= !save(&window, out.filePath("optimisation.png"));
    optimisation->setChecked(false);
    window.calculateClicked();
    if (!window.controller().haveResults()) return 1;
    const struct {
        const char* page;
        const char* file;
    } pages[] = {{"Summary output", "summary.png"},       {"Histograms", "histogram.png"},
                 {"Scattergrams", "scattergram.png"},      {"Complete output", "complete-output.png"},
                 {"Sorted output", "sorted-output.png"},   {"Input", "input.png"},
                 {"Convergence", "convergence.png"}};
    for (const auto& p : pages) {
        window.showPage(p.page);
        failed |= !save(&window, out.filePath(p.file));
    }
    failed |= !saveWorkbookWindow(window, out);
    for (const char* dialog : {"rng", "macros", "miscellaneous", "about", "messages", "save"}) {
        QWidget* w = window.openDialog(dialog);
        failed |= !save(w, out.filePath(QString("dialog-%1.png").arg(dialog)));
        if (w) w->close();
    }
    failed |= !saveAnalysisWindows(window, out);
    window.showPage("Histograms");
    QWidget* graphOptions = window.openGraphOptions(quorix::app::GraphKind::histogram, false);
    failed |= !save(graphOptions, out.filePath("dialog-graph-options.png"));
    if (graphOptions) graphOptions->close();
    auto* viewer = window.distViewer();
    viewer->show();
    viewer->choose(8);  // Gamma
    failed |= !save(viewer, out.filePath("distribution-viewer.png"));
    viewer->close();
    QWidget* help = window.openHelp("desktop-controller.md", "Quorix User Guide");
    failed |= !save(help, out.filePath("help.png"));
    return failed ? 1 : 0;
}
