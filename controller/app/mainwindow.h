#pragma once
// The controller's main window: the run settings, Calculate/Cancel with
// the progress of iterations and runs, the result pages, the menus, and the
// connection to a served workbook. The run logic is the core's
// RunController; this window shows what it reports.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controller/app/graphoptions.h"
#include "controller/app/settingsstore.h"
#include "controller/app/viewsettings.h"
#include "controller/core/conditions.h"
#include "controller/core/controllerwindow.h"
#include "controller/core/hostlink.h"
#include "controller/core/minimisercells.h"
#include "controller/core/runcontroller.h"
#include "controller/core/runobserver.h"

class QAction;
class QCheckBox;
class QDialog;
class QTimer;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace quorix::app {

class ConvergencePage;
class DistViewer;
class HistogramPage;
class HostLauncher;
class MessagesWindow;
class OptimisationPage;
class ResultTableModel;
class ScatterPage;
class SummaryModel;
class WorkbookWindow;

struct MainWindowOptions {
    QString programDir;        // where Quorix.ini, quorix-host and the docs are looked for
    QString settingsPath;      // empty: the user's ini file
    QString hostProgram;       // empty: quorix-host beside the program
    QString docsDir;           // empty: the installed or source docs
};

class MainWindow : public QMainWindow, private controller::RunObserver {
    Q_OBJECT
public:
    enum class Box { error, warning, information };
    using BoxHandler = std::function<void(Box, const QString&)>;

    explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Boxes go here instead of modal message boxes (tests, scripts). Boxes
    // raised during a run are shown when it has ended.
    void setBoxHandler(BoxHandler handler) { boxHandler_ = std::move(handler); }

    // "Open workbook…" without its file dialog: starts a host on the file
    // and connects. Returns false (after a box) when that fails.
    bool openWorkbook(const QString& path);
    // Asks the host to load the served workbook again from its file; when
    // the file no longer loads, the previous workbook stays and a box says
    // why. The host also reloads by itself when the file changes on disk,
    // and this window reports that as it does its own reloads.
    bool reloadWorkbook();
    // Connects to the served workbook at `socketPath` (empty: the newest).
    bool connectTo(const QString& socketPath);
    void disconnectHost();
    // "Calculate" / "Cancel".
    void calculateClicked();
    // Writes the settings file now (also done when the window closes).
    void saveSettings();
    // Shows the window in front of others (a second start asks for this).
    void bringToFront();

    controller::RunController& controller() { return *controller_; }
    controller::ControllerSettings& settings() { return settings_; }
    ViewSettings& viewSettings() { return view_; }
    QTabWidget* pages() const { return tabs_; }
    SummaryModel* summaryModel() const { return summaryModel_; }
    HistogramPage* histogramPage() const { return histogramPage_; }
    ConvergencePage* convergencePage() const { return convergencePage_; }
    ScatterPage* scatterPage() const { return scatterPage_; }
    ResultTableModel* completeModel() const { return completeModel_; }
    ResultTableModel* sortedModel() const { return sortedModel_; }
    ResultTableModel* inputModel() const { return inputModel_; }
    MessagesWindow* messagesWindow() const { return messages_; }
    WorkbookWindow* workbookWindow() const { return workbook_; }
    OptimisationPage* optimisationPage() const { return optimisationPage_; }
    // The minimum the last optimisation run left in the workbook; empty
    // after other runs.
    const std::optional<controller::MinimumReading>& lastMinimum() const { return lastMinimum_; }
    QString statusText() const;
    QPushButton* calcButton() const { return calcBut_; }
    QProgressBar* iterationProgress() const { return progressBar_; }
    // Shows one of the pages by its caption ("Histograms").
    void showPage(const QString& caption);
    // Opens the dialogs not modally (for screenshots).
    QWidget* openDialog(const QString& name);
    // A help page of docs/ in a document window of its own.
    QWidget* openHelp(const QString& file, const QString& caption);
    // The look of the six graphs, for the program's life.
    GraphOptionsSet& graphOptions() { return graphOptions_; }
    // "Graph options" for the histogram, convergence graph or scattergram
    // (not modal when asked, for tests and pictures).
    QWidget* openGraphOptions(GraphKind kind, bool modal = true);
    // "View > Distributions".
    DistViewer* distViewer() const { return distViewer_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // RunObserver
    void showError(const std::string& text) override;
    void showWarning(const std::string& text) override;
    void runStarted(std::int32_t iterations, std::int32_t runs) override;
    void iterationsChanged(std::int32_t iterations) override;
    void progress(std::int32_t iteration, std::int32_t run) override;
    void processEvents() override;
    void runFinished(controller::ResultState state, bool haveResults) override;
    void showMessages() override;
    void connectionChanged(bool connected, const std::string& captionTail) override;

    void buildControls();
    void buildMenus();
    void loadControls();
    void readControls();
    void box(Box kind, const QString& text);
    void flushBoxes();
    void watchHost();
    void reloadReported(bool ok, const std::string& trigger, const std::string& message);
    QString servedWorkbookName();
    void setPageVisible(const QString& caption, bool visible);
    int pageIndex(const QString& caption) const;
    void pageChanged();
    void showResults();
    void fillInputs();
    void fillScatter();
    void clearResults();
    void runNumberChanged();
    void chooseWorkbook();
    void chooseServedWorkbook();
    void saveResults();
    void copyToClipboard();
    const shared::TResultRec* shownInputs();
    // The analysis windows (mainwindow_analysis.cpp): the "&Sensitivity"
    // menu, the conditional firing and correlation items, and their opening;
    // the cost-effectiveness window (mainwindow_ce.cpp).
    void buildAnalysisMenus(QMenu* optionsMenu);
    void updateAnalysisActions();
    QWidget* openAnalysis(const QString& name);
    QDialog* conditionsDialog();
    QDialog* costEffectivenessWindow();
    // Optimisation runs (mainwindow_optimise.cpp): the minimiser's cells
    // before, its minimum after.
    bool prepareOptimisation();
    void showMinimum();

    MainWindowOptions options_;
    SettingsStore store_;
    std::string datadir_;
    controller::ControllerSettings settings_;
    ViewSettings view_;
    std::unique_ptr<shared::TControlMap> map_;
    controller::HostLink link_;
    std::unique_ptr<controller::RunController> controller_;
    std::unique_ptr<controller::ControllerWindow> messageWindow_;
    HostLauncher* launcher_;
    QSocketNotifier* pumpNotifier_ = nullptr;
    QSocketNotifier* hostNotifier_ = nullptr;
    int ownReloads_ = 0;  // reload requests of this window whose events are still to come
    BoxHandler boxHandler_;
    std::vector<std::pair<Box, QString>> pendingBoxes_;
    bool inputsFailed_ = false;
    bool calculating_ = false;  // a call of the run controller's calculate is under way
    QString lastStatus_;

    QTabWidget* tabs_ = nullptr;
    std::vector<std::pair<QString, QWidget*>> allPages_;
    QPushButton* calcBut_ = nullptr;
    QGroupBox* numrunGroup_ = nullptr;
    QSpinBox* numrunSpin_ = nullptr;
    QProgressBar* multProgress_ = nullptr;
    QSpinBox* itSpin_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* currunLabel_ = nullptr;
    QSpinBox* currunSpin_ = nullptr;
    QCheckBox* scrupdateCheck_ = nullptr;
    QCheckBox* meanCheck_ = nullptr;
    QCheckBox* errorCheck_ = nullptr;
    QSpinBox* ciSpin_ = nullptr;
    QSpinBox* deciSpin_ = nullptr;
    QCheckBox* scatterCheck_ = nullptr;
    QCheckBox* compCheck_ = nullptr;
    QCheckBox* sortCheck_ = nullptr;
    QCheckBox* inpCheck_ = nullptr;
    QCheckBox* converCheck_ = nullptr;
    QCheckBox* multiCheck_ = nullptr;
    QCheckBox* mrunoutCheck_ = nullptr;
    QCheckBox* optiCheck_ = nullptr;
    QLabel* statusLabel_ = nullptr;

    SummaryModel* summaryModel_ = nullptr;
    ResultTableModel* completeModel_ = nullptr;
    ResultTableModel* sortedModel_ = nullptr;
    ResultTableModel* inputModel_ = nullptr;
    HistogramPage* histogramPage_ = nullptr;
    ConvergencePage* convergencePage_ = nullptr;
    ScatterPage* scatterPage_ = nullptr;
    MessagesWindow* messages_ = nullptr;
    GraphOptionsSet graphOptions_;
    DistViewer* distViewer_ = nullptr;
    WorkbookWindow* workbook_ = nullptr;
    OptimisationPage* optimisationPage_ = nullptr;
    std::optional<controller::MinimiserCells> minimiser_;
    std::optional<controller::MinimumReading> lastMinimum_;

    QAction* connectAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* disconnectAction_ = nullptr;
    QAction* reloadAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* condFireAction_ = nullptr;
    QAction* multivariateAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* graphOptionsAction_ = nullptr;
    QAction* univariateAction_ = nullptr;
    QAction* correlationAction_ = nullptr;
    QAction* costEffectivenessAction_ = nullptr;
    std::vector<controller::InputSite> conditionRows_;  // the conditional firing dialog's rows, kept between showings
};

}  // namespace quorix::app
