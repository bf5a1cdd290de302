#include "controller/app/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#include "controller/app/aboutbox.h"
#include "controller/app/convergencepage.h"
#include "controller/app/distviewer.h"
#include "controller/app/graphoptionsdialog.h"
#include "controller/app/helpwindow.h"
#include "controller/app/histogrampage.h"
#include "controller/app/hostlauncher.h"
#include "controller/app/macrodialog.h"
#include "controller/app/messageswindow.h"
#include "controller/app/miscdialog.h"
#include "controller/app/optimisationpage.h"
#include "controller/app/resulttablemodel.h"
#include "controller/app/rngdialog.h"
#include "controller/app/savedialog.h"
#include "controller/app/scatterpage.h"
#include "controller/app/summarymodel.h"
#include "controller/app/workbookwindow.h"
#include "controller/core/datadir.h"
#include "controller/core/runlock.h"
#include "controller/core/saveresults.h"
#include "controller/core/statustexts.h"
#include "platform/messagewindow.h"

// The window's picture lives in the static library's resources.
static void initResources() { Q_INIT_RESOURCE(quorix); }

namespace quorix::app {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kOptimization = QStringLiteral("Optimization");
const QString kSummary = QStringLiteral("Summary output");
const QString kHistograms = QStringLiteral("Histograms");
const QString kScattergrams = QStringLiteral("Scattergrams");
const QString kComplete = QStringLiteral("Complete output");
const QString kSorted = QStringLiteral("Sorted output");
const QString kInput = QStringLiteral("Input");
const QString kConvergence = QStringLiteral("Convergence");

QTableView* tableView(QAbstractItemModel* model, const char* name) {
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(model);
    // Uniform rows and columns keep a table of a million cells quick: the
    // view never measures what it does not show.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setDefaultSectionSize(110);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns as wide as their headings; measuring cells would read rows
    // that are not shown.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view, model] {
        const QFontMetrics metrics(view->horizontalHeader()->font());
        for (int c = 0; c < model->columnCount(); ++c)
            view->setColumnWidth(c, std::max(100, metrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 24));
    });
    return view;
}

QCheckBox* check(const QString& caption, const char* name, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), store_(options_.settingsPath) {
    if (options_.programDir.isEmpty()) options_.programDir = QCoreApplication::applicationDirPath();
    if (options_.hostProgram.isEmpty()) {
        // Beside the program in a build, in lib/quorix/ when installed.
        options_.hostProgram = options_.programDir + "/quorix-host";
        const QString installed = options_.programDir + "/" QUORIX_HOST_SUBDIR "/quorix-host";
        if (!QFileInfo::exists(options_.hostProgram) && QFileInfo::exists(installed)) options_.hostProgram = installed;
    }
    setObjectName("MainForm");
    initResources();
    store_.load(settings_, view_);
    launcher_ = new HostLauncher(options_.hostProgram, this);
    messages_ = new MessagesWindow(this);
    distViewer_ = new DistViewer(graphOptions_[GraphKind::distribution], this);
    workbook_ = new WorkbookWindow(
        {.connected = [this] { return controller_ && controller_->connected() && link_.attached(); },
            .ready = [this] { return controller_ && !controller_->running() && link_.attached(); },
            .sheets = [this] { return link_.client().sheets(); },
            .cells = [this](const std::string& range) { return link_.client().cells(range); }},
        this);

    buildControls();
    buildMenus();
    loadControls();

    map_ = controller::openControlMap();
    controller_ = std::make_unique<controller::RunController>(*map_, link_, settings_, static_cast<controller::RunObserver&>(*this));
    controller_->messages().setListener(
        [this](const std::string& line, bool) { messages_->addLine(QString::fromStdString(line)); });
    messageWindow_ = std::make_unique<controller::ControllerWindow>(*controller_);
    pumpNotifier_ = new QSocketNotifier(platform::pumpFd(), QSocketNotifier::Read, this);
    connect(pumpNotifier_, &QSocketNotifier::activated, this, [] { platform::pumpMessages(); });

    datadir_ = controller::resolveDataDir(options_.programDir.toStdString()).path;
    controller_->initialise(datadir_, messageWindow_->handle());
    setWindowTitle(QString::fromStdString(controller_->caption()));
    pageChanged();
}

MainWindow::~MainWindow() {
    // The message window and the link go before the controller they call.
    delete hostNotifier_;
    hostNotifier_ = nullptr;
    if (controller_ && controller_->connected()) controller_->disconnect();
    messageWindow_.reset();
    launcher_->stopAll();
}

void MainWindow::buildControls() {
    calcBut_ = new QPushButton(tr("Calculate"));
    calcBut_->setObjectName("CalcBut");
    calcBut_->setMinimumHeight(36);
    connect(calcBut_, &QPushButton::clicked, this, &MainWindow::calculateClicked);

    numrunGroup_ = new QGroupBox(tr("Number of runs"));
    numrunSpin_ = new QSpinBox;
    numrunSpin_->setObjectName("NumrunSpin");
    numrunSpin_->setRange(1, 10000000);
    multProgress_ = new QProgressBar;
    multProgress_->setObjectName("MultProgress");
    auto* runsLayout = new QVBoxLayout(numrunGroup_);
    runsLayout->addWidget(numrunSpin_);
    runsLayout->addWidget(multProgress_);

    auto* itGroup = new QGroupBox(tr("Number of iterations"));
    itSpin_ = new QSpinBox;
    itSpin_->setObjectName("ItSpin");
    itSpin_->setRange(1, 2147483647);
    itSpin_->setSingleStep(1000);
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setMinimum(0);
    auto* itLayout = new QVBoxLayout(itGroup);
    itLayout->addWidget(itSpin_);
    itLayout->addWidget(progressBar_);

    currunLabel_ = new QLabel(tr("Run number"));
    currunSpin_ = new QSpinBox;
    currunSpin_->setObjectName("CurrunSpin");
    currunSpin_->setRange(1, 111111);
    connect(currunSpin_, &QSpinBox::valueChanged, this, &MainWindow::runNumberChanged);

    auto* left = new QVBoxLayout;
    left->addWidget(calcBut_);
    left->addWidget(numrunGroup_);
    left->addWidget(itGroup);
    left->addWidget(currunLabel_);
    left->addWidget(currunSpin_);
    left->addStretch();

    // Settings page.
    auto* settingsPage = new QWidget;
    auto* excel = new QGroupBox(tr("Excel"));
    scrupdateCheck_ = check(tr("No screen updates while running"), "ScrupdateCheck", true);
    meanCheck_ = check(tr("Show mean values while not running"), "MeanCheck", true);
    errorCheck_ = check(tr("Check for errors while running"), "ErrorCheck", true);
    auto* excelLayout = new QVBoxLayout(excel);
    for (auto* w : {scrupdateCheck_, meanCheck_, errorCheck_}) excelLayout->addWidget(w);
    excelLayout->addStretch();
    auto* quorix = new QGroupBox(tr("Quorix"));
    ciSpin_ = new QSpinBox;
    ciSpin_->setObjectName("CISpin");
    ciSpin_->setRange(50, 99);
    deciSpin_ = new QSpinBox;
    deciSpin_->setObjectName("deciSpin");
    deciSpin_->setRange(0, 10);
    scatterCheck_ = check(tr("Show scattergrams"), "ScatterCheck", false);
    compCheck_ = check(tr("Show complete output"), "CompCheck", false);
    sortCheck_ = check(tr("Show sorted output"), "SortCheck", false);
    inpCheck_ = check(tr("Show input"), "InpCheck", false);
    converCheck_ = check(tr("Show convergence graphs"), "ConverCheck", false);
    multiCheck_ = check(tr("Multiple runs"), "MultiCheck", false);
    mrunoutCheck_ = check(tr("Use multiple run in/output functions"), "MrunoutCheck", false);
    optiCheck_ = check(tr("Optimization"), "OptiCheck", false);
    auto* quorixLayout = new QFormLayout(quorix);
    quorixLayout->addRow(tr("Confidence intervals (%):"), ciSpin_);
    quorixLayout->addRow(tr("Number of decimals in tables:"), deciSpin_);
    for (auto* w : {scatterCheck_, compCheck_, sortCheck_, inpCheck_, converCheck_, multiCheck_, mrunoutCheck_, optiCheck_})
        quorixLayout->addRow(w);
    auto* settingsLayout = new QHBoxLayout(settingsPage);
    settingsLayout->addWidget(excel);
    settingsLayout->addWidget(quorix);

    // Result pages.
    summaryModel_ = new SummaryModel(this);
    completeModel_ = new ResultTableModel(ResultTableModel::Order::iteration, tr("Iteration"), this);
    sortedModel_ = new ResultTableModel(ResultTableModel::Order::ascending, tr("Number"), this);
    inputModel_ = new ResultTableModel(ResultTableModel::Order::iteration, tr("Iteration"), this);
    histogramPage_ = new HistogramPage;
    convergencePage_ = new ConvergencePage;
    scatterPage_ = new ScatterPage;
    histogramPage_->setGraphOptions(&graphOptions_[GraphKind::histogram]);
    convergencePage_->setGraphOptions(&graphOptions_[GraphKind::convergence]);
    scatterPage_->setGraphOptions(&graphOptions_[GraphKind::scattergram]);
    connect(histogramPage_, &HistogramPage::errorBox, this, [this](const QString& t) { box(Box::error, t); });
    connect(convergencePage_, &ConvergencePage::errorBox, this, [this](const QString& t) { box(Box::error, t); });
    connect(histogramPage_, &HistogramPage::binsChanged, this, [this](int bins) { view_.bins = bins; });

    tabs_ = new QTabWidget;
    tabs_->setObjectName("PageControl");
    allPages_ = {{kSettings, settingsPage},
                 {kOptimization, optimisationPage_ = new OptimisationPage(settings_)},
                 {kSummary, tableView(summaryModel_, "SumGrid")},
                 {kHistograms, histogramPage_},
                 {kScattergrams, scatterPage_},
                 {kComplete, tableView(completeModel_, "CompGrid")},
                 {kSorted, tableView(sortedModel_, "SortGrid")},
                 {kInput, tableView(inputModel_, "InputGrid")},
                 {kConvergence, convergencePage_}};
    for (const auto& [caption, page] : allPages_) tabs_->addTab(page, caption);
    for (int i = 1; i < tabs_->count(); ++i) tabs_->setTabVisible(i, false);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::pageChanged);

    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->addLayout(left);
    layout->addWidget(tabs_, 1);
    setCentralWidget(central);
    statusLabel_ = new QLabel;
    statusLabel_->setObjectName("StatusText");
    statusBar()->addWidget(statusLabel_, 1);
    resize(980, 620);

    // Settings that act at once.
    connect(scrupdateCheck_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.noScreenUpdates = on;
        controller_->applyRecordSettings();
    });
    connect(meanCheck_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.showMean = on;
        controller_->applyShowMean();
    });
    connect(errorCheck_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.checkErrors = on;
        controller_->applyRecordSettings();
    });
    connect(multiCheck_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.multipleRuns = on;
        numrunGroup_->setVisible(on);
        mrunoutCheck_->setEnabled(on);
        if (!on) {
            numrunSpin_->setValue(1);
            mrunoutCheck_->setChecked(false);
        }
    });
    connect(mrunoutCheck_, &QCheckBox::toggled, this, [this](bool on) { settings_.multiRunIO = on; });
    connect(optiCheck_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.optimization = on;
        setPageVisible(kOptimization, on);
        if (on) tabs_->setCurrentIndex(pageIndex(kOptimization));
    });
    connect(ciSpin_, &QSpinBox::valueChanged, this, [this](int c) {
        settings_.confidencePercent = c;
        summaryModel_->setConfidencePercent(c);
        if (controller_ && controller_->haveResults()) {
            controller_->confidenceChanged();
            summaryModel_->setRows(controller_->runResults()[controller_->shownRecord()].varnames,
                                   controller_->shownStats());
        }
    });
    connect(deciSpin_, &QSpinBox::valueChanged, this, [this](int d) {
        settings_.decimals = d;
        for (auto* m : {completeModel_, sortedModel_, inputModel_}) m->setDecimals(d);
        summaryModel_->setDecimals(d);
    });
    connect(itSpin_, &QSpinBox::valueChanged, this, [this](int n) { settings_.iterations = n; });
    connect(numrunSpin_, &QSpinBox::valueChanged, this, [this](int n) { settings_.runs = n; });
    connect(compCheck_, &QCheckBox::toggled, this, [this](bool on) {
        view_.completeOutput = on;
        if (on && controller_->haveResults()) showResults();
        setPageVisible(kComplete, on && controller_->haveResults());
    });
    connect(sortCheck_, &QCheckBox::toggled, this, [this](bool on) {
        view_.sortedOutput = on;
        if (on && controller_->haveResults()) showResults();
        setPageVisible(kSorted, on && controller_->haveResults());
    });
    connect(inpCheck_, &QCheckBox::toggled, this, [this](bool on) {
        view_.input = on;
        if (on) fillInputs();
        setPageVisible(kInput, on && inputModel_->columnCount() > 0);
    });
    connect(converCheck_, &QCheckBox::toggled, this, [this](bool on) {
        view_.convergence = on;
        if (on && controller_->haveResults()) convergencePage_->draw();
        setPageVisible(kConvergence, on && controller_->haveResults());
    });
    connect(scatterCheck_, &QCheckBox::toggled, this, [this](bool on) {
        view_.scattergrams = on;
        if (on) fillScatter();
        else setPageVisible(kScattergrams, false);
    });
}

void MainWindow::buildMenus() {
    auto* file = menuBar()->addMenu(tr("&File"));
    openAction_ = file->addAction(tr("&Open workbook..."), this, &MainWindow::chooseWorkbook);
    openAction_->setShortcut(QKeySequence::Open);
    reloadAction_ = file->addAction(tr("&Reload workbook"), this, &MainWindow::reloadWorkbook);
    reloadAction_->setEnabled(false);
    connectAction_ = file->addAction(tr("&Connect to Excel"), this, &MainWindow::chooseServedWorkbook);
    disconnectAction_ = file->addAction(tr("&Disconnect Excel"), this, &MainWindow::disconnectHost);
    saveAction_ = file->addAction(tr("&Save results"), this, &MainWindow::saveResults);
    saveAction_->setEnabled(false);
    file->addSeparator();
    file->addAction(tr("&Exit"), this, &QWidget::close);

    auto* optionsMenu = menuBar()->addMenu(tr("&Options"));
    optionsMenu->addAction(tr("RNG"), this, [this] { openDialog("rng"); });
    optionsMenu->addAction(tr("Macros"), this, [this] { openDialog("macros"); });
    optionsMenu->addAction(tr("Miscellaneous"), this, [this] { openDialog("miscellaneous"); });
    buildAnalysisMenus(optionsMenu);
    copyAction_ = optionsMenu->addAction(tr("Copy to clipboard"), this, &MainWindow::copyToClipboard);
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction_);
    graphOptionsAction_ = optionsMenu->addAction(tr("Graph options"), this, [this] {
        const QString page = tabs_->tabText(tabs_->currentIndex());
        if (page == kHistograms) openGraphOptions(GraphKind::histogram);
        else if (page == kConvergence) openGraphOptions(GraphKind::convergence);
        else if (page == kScattergrams) openGraphOptions(GraphKind::scattergram);
    });

    auto* viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addAction(tr("Distributions"), this, [this] {
        distViewer_->show();
        distViewer_->raise();
    });
    viewMenu->addAction(tr("Workbook"), this, [this] {
        workbook_->show();
        workbook_->raise();
    });
    viewMenu->addAction(tr("Messages"), this, [this] {
        messages_->show();
        messages_->raise();
    });

    auto* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("Quorix User Guide"), this, [this] { openHelp("guide/README.md", tr("Quorix User Guide")); });
    help->addAction(tr("Quorix Function Overview"), this,
                    [this] { openHelp("guide/function-reference.md", tr("Quorix function overview")); });
    help->addAction(tr("Example spreadsheets"), this, [this] {
        QString dir = options_.programDir + "/../share/quorix/examples";
        if (!QFileInfo::exists(dir)) dir = options_.programDir;
        const QString path = QFileDialog::getOpenFileName(this, tr("Example spreadsheets"), dir,
                                                          tr("Workbooks (*.xlsx *.ods *.csv)"));
        if (!path.isEmpty()) openWorkbook(path);
    });
    help->addAction(tr("&About"), this, [this] { openDialog("about"); });
}

void MainWindow::loadControls() {
    const std::vector<QObject*> widgets {itSpin_, numrunSpin_, scrupdateCheck_, meanCheck_, errorCheck_, ciSpin_,
                                         deciSpin_, scatterCheck_, compCheck_, sortCheck_, inpCheck_, converCheck_,
                                         multiCheck_, mrunoutCheck_, optiCheck_};
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QObject* w : widgets) blocks.push_back(std::make_unique<QSignalBlocker>(w));
    itSpin_->setValue(settings_.iterations);
    numrunSpin_->setValue(settings_.runs);
    scrupdateCheck_->setChecked(settings_.noScreenUpdates);
    meanCheck_->setChecked(settings_.showMean);
    errorCheck_->setChecked(settings_.checkErrors);
    ciSpin_->setValue(settings_.confidencePercent);
    deciSpin_->setValue(settings_.decimals);
    scatterCheck_->setChecked(view_.scattergrams);
    compCheck_->setChecked(view_.completeOutput);
    sortCheck_->setChecked(view_.sortedOutput);
    inpCheck_->setChecked(view_.input);
    converCheck_->setChecked(view_.convergence);
    multiCheck_->setChecked(settings_.multipleRuns);
    mrunoutCheck_->setChecked(settings_.multiRunIO);
    mrunoutCheck_->setEnabled(settings_.multipleRuns);
    numrunGroup_->setVisible(settings_.multipleRuns);
    optiCheck_->setChecked(false);
    settings_.optimization = false;
    currunLabel_->setVisible(false);
    currunSpin_->setVisible(false);
    summaryModel_->setConfidencePercent(settings_.confidencePercent);
    summaryModel_->setDecimals(settings_.decimals);
    for (auto* m : {completeModel_, sortedModel_, inputModel_}) m->setDecimals(settings_.decimals);
    {
        const QSignalBlocker block(histogramPage_);
        histogramPage_->setBins(view_.bins);
    }
    for (auto* w : {scrupdateCheck_, meanCheck_}) w->setEnabled(false);
    calcBut_->setEnabled(false);
}

void MainWindow::saveSettings() {
    try {
        store_.save(settings_, view_);
    } catch (const std::exception& e) {
        box(Box::error, QString::fromUtf8(e.what()));
    }
}

void MainWindow::box(Box kind, const QString& text) {
    if (controller_ && controller_->running()) {
        pendingBoxes_.emplace_back(kind, text);
        return;
    }
    if (boxHandler_) {
        boxHandler_(kind, text);
        return;
    }
    switch (kind) {
    case Box::error: QMessageBox::critical(this, tr("Quorix"), text); break;
    case Box::warning: QMessageBox::warning(this, tr("Quorix"), text); break;
    case Box::information: QMessageBox::information(this, tr("Quorix"), text); break;
    }
}

void MainWindow::flushBoxes() {
    auto boxes = std::move(pendingBoxes_);
    pendingBoxes_.clear();
    for (const auto& [kind, text] : boxes) box(kind, text);
}

void MainWindow::showError(const std::string& text) { box(Box::error, QString::fromStdString(text)); }

void MainWindow::showWarning(const std::string& text) { box(Box::warning, QString::fromStdString(text)); }

QString MainWindow::statusText() const { return statusLabel_->text(); }

void MainWindow::watchHost() {
    if (hostNotifier_) {
        hostNotifier_->setEnabled(false);
        hostNotifier_->deleteLater();
        hostNotifier_ = nullptr;
    }
    const int fd = link_.client().fd();
    if (fd < 0) return;
    hostNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(hostNotifier_, &QSocketNotifier::activated, this, [this] {
        if (controller_->running()) return;  // the run's own call reads the socket
        link_.client().processEvents();
    });
}

void MainWindow::connectionChanged(bool connected, const std::string& captionTail) {
    setWindowTitle("Quorix" + QString::fromStdString(captionTail));
    calcBut_->setEnabled(connected || (controller_ && controller_->running()));
    scrupdateCheck_->setEnabled(connected);
    meanCheck_->setEnabled(connected);
    disconnectAction_->setEnabled(connected);
    connectAction_->setEnabled(!connected);
    updateAnalysisActions();
    reloadAction_->setEnabled(connected);
    ownReloads_ = 0;
    if (connected)
        link_.client().bindReloaded([this](bool ok, const std::string& trigger, const std::string& message) {
            reloadReported(ok, trigger, message);
        });
    if (!connected && statusLabel_) statusLabel_->setText(tr("Not connected"));
    if (connected) statusLabel_->setText(tr("Connected to %1").arg(QString::fromStdString(captionTail.substr(3))));
    watchHost();
    if (workbook_) workbook_->refresh();
}

bool MainWindow::connectTo(const QString& socketPath) {
    if (controller_->running()) return false;
    if (controller_->connected()) controller_->disconnect();
    link_.setTarget(socketPath.toStdString());
    if (controller_->connect()) return true;
    box(Box::error, tr("Cannot connect to the workbook: %1").arg(QString::fromStdString(controller_->lastConnectError())));
    return false;
}

QString MainWindow::servedWorkbookName() {
    const QString file = launcher_->workbookOf(QString::fromStdString(link_.target()));
    if (!file.isEmpty()) return file;
    try {
        return QString::fromStdString(link_.activeWorkbookName());
    } catch (const std::exception&) {
        return tr("The workbook");
    }
}

void MainWindow::reloadReported(bool ok, const std::string& trigger, const std::string& message) {
    // This window's own requests were reported when their answers came.
    if (trigger == "request" && ownReloads_ > 0) {
        --ownReloads_;
        return;
    }
    if (ok) {
        messages_->addLine(tr("Reloaded %1").arg(servedWorkbookName()));
        workbook_->refresh();
    }
    else box(Box::error, tr("%1 was not reloaded:\n%2").arg(servedWorkbookName(), QString::fromStdString(message)));
}

bool MainWindow::reloadWorkbook() {
    if (controller_->running() || !controller_->connected()) return false;
    ++ownReloads_;
    try {
        link_.client().reloadWorkbook();
    } catch (const std::exception& e) {
        box(Box::error, tr("%1 was not reloaded:\n%2").arg(servedWorkbookName(), QString::fromUtf8(e.what())));
        if (link_.attached()) link_.client().processEvents();
        return false;
    }
    messages_->addLine(tr("Reloaded %1").arg(servedWorkbookName()));
    workbook_->refresh();
    // The host's event may have come with the answer; the notifier would not see it.
    link_.client().processEvents();
    return true;
}

void MainWindow::disconnectHost() {
    if (!controller_->running()) controller_->disconnect();
}

bool MainWindow::openWorkbook(const QString& path) {
    QString socket;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        socket = launcher_->open(path);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        box(Box::error, tr("Cannot open %1:\n%2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    QApplication::restoreOverrideCursor();
    return connectTo(socket);
}

void MainWindow::chooseWorkbook() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open workbook"), QString(),
                                                      tr("Workbooks (*.xlsx *.ods *.csv);;All files (*)"));
    if (!path.isEmpty()) openWorkbook(path);
}

void MainWindow::chooseServedWorkbook() {
    const auto served = controller::HostLink::servedWorkbooks();
    if (served.empty()) {
        box(Box::information, tr("No workbook is being served. Open one with File > Open workbook..."));
        return;
    }
    if (served.size() == 1) {
        connectTo(QString::fromStdString(served.front().socketPath));
        return;
    }
    QStringList items;
    for (const auto& s : served) items << QString::fromStdString(s.workbook + "  (" + s.socketPath + ")");
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, tr("Connect"), tr("Served workbooks:"), items, 0, false, &ok);
    if (!ok) return;
    connectTo(QString::fromStdString(served[static_cast<std::size_t>(items.indexOf(chosen))].socketPath));
}

void MainWindow::calculateClicked() {
    if (controller_->running()) {
        controller_->cancel();
        return;
    }
    // An optimisation by run returns to idle at Cancel while the add-in
    // finishes its last simulation: the call is still under way.
    if (calculating_) return;
    // One run at a time per data directory and control record, also
    // against quorix-run started beside this window.
    std::optional<controller::RunLock> lock;
    try {
        lock.emplace(datadir_, shared::controlMapPath());
    } catch (const std::exception& e) {
        box(Box::error, QString::fromUtf8(e.what()));
        return;
    }
    if (!prepareOptimisation()) return;
    // The run's own call pumps the message windows and reads the host's
    // socket; the event loop's watchers stay out of its way meanwhile.
    pumpNotifier_->setEnabled(false);
    if (hostNotifier_) hostNotifier_->setEnabled(false);
    calculating_ = true;
    const bool called = controller_->calculate();
    calculating_ = false;
    pumpNotifier_->setEnabled(true);
    if (hostNotifier_) hostNotifier_->setEnabled(true);
    flushBoxes();
    if (called && minimiser_) showMinimum();
    // A before-close event that came during the run is handled now.
    if (link_.attached()) link_.client().processEvents();
}

void MainWindow::runStarted(std::int32_t iterations, std::int32_t runs) {
    calcBut_->setText(tr("Cancel"));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    clearResults();
    progressBar_->setRange(0, iterations);
    progressBar_->setValue(0);
    multProgress_->setRange(0, runs);
    multProgress_->setValue(0);
    statusLabel_->setText(tr("Running..."));
}

void MainWindow::iterationsChanged(std::int32_t iterations) {
    const QSignalBlocker block(itSpin_);
    itSpin_->setValue(iterations);
    progressBar_->setMaximum(iterations);
}

void MainWindow::progress(std::int32_t iteration, std::int32_t run) {
    progressBar_->setValue(std::min(iteration, progressBar_->maximum()));
    multProgress_->setValue(std::min(run, multProgress_->maximum()));
}

void MainWindow::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void MainWindow::showMessages() {
    messages_->show();
    messages_->raise();
}

void MainWindow::runFinished(controller::ResultState state, bool haveResults) {
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    calcBut_->setText(tr("Calculate"));
    calcBut_->setEnabled(controller_->connected());
    const std::int32_t status = controller_->lastStatus();
    if (status >= 0)
        statusLabel_->setText(QString::fromStdString(controller::statusText(status)));
    else if (haveResults)
        statusLabel_->setText(tr("Completed: %1 iterations").arg(controller_->controlRec().itcount));
    else if (state == controller::ResultState::singleRunEmpty || state == controller::ResultState::multiRunEmpty)
        statusLabel_->setText(tr("Completed without results: the workbook has no active output functions"));
    else
        statusLabel_->setText(tr("Ready"));
    saveAction_->setEnabled(haveResults);
    updateAnalysisActions();
    if (state >= controller::ResultState::multiRun) {
        const QSignalBlocker block(currunSpin_);
        currunSpin_->setRange(1, std::max(1, controller_->controlRec().runcount));
        currunSpin_->setValue(1);
    }
    currunLabel_->setVisible(state == controller::ResultState::multiRun);
    currunSpin_->setVisible(state == controller::ResultState::multiRun);
    if (haveResults) showResults();
    workbook_->refresh();
}

void MainWindow::clearResults() {
    summaryModel_->clear();
    completeModel_->clear();
    sortedModel_->clear();
    inputModel_->clear();
    histogramPage_->clear();
    convergencePage_->clear();
    scatterPage_->clear();
    inputsFailed_ = false;
    for (const auto& page : {kSummary, kHistograms, kScattergrams, kComplete, kSorted, kInput, kConvergence})
        setPageVisible(page, false);
    saveAction_->setEnabled(false);
    updateAnalysisActions();
}

void MainWindow::showResults() {
    auto& records = controller_->runResults();
    const std::size_t shown = controller_->shownRecord();
    if (shown >= records.size()) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto& rec = records[shown];
    const auto& stats = controller_->shownStats();
    std::vector<bool> errors;
    for (const auto& s : stats) errors.push_back(s.error);
    summaryModel_->setRows(rec.varnames, stats);
    // The summary has a row per variable: its names are measured in full.
    if (auto* grid = findChild<QTableView*>("SumGrid")) grid->resizeColumnToContents(0);
    completeModel_->setRecord(view_.completeOutput ? &rec : nullptr);
    sortedModel_->setRecord(view_.sortedOutput ? &rec : nullptr, &rec.varsort, errors);
    histogramPage_->setVariables(rec.varnames, errors, rec.totit, [this, shown](int v) {
        const auto& r = controller_->runResults()[shown];
        const auto& values = r.varvalues[static_cast<std::size_t>(v)];
        const auto& order = r.varsort[static_cast<std::size_t>(v)];
        std::vector<double> sorted;
        sorted.reserve(values.size());
        for (const auto i : order) sorted.push_back(values[static_cast<std::size_t>(i)]);
        return sorted;
    });
    convergencePage_->setVariables(rec.varnames, errors, [this, shown](int v) -> const std::vector<double>& {
        return controller_->runResults()[shown].varvalues[static_cast<std::size_t>(v)];
    });
    if (view_.convergence) convergencePage_->draw();
    setPageVisible(kSummary, true);
    setPageVisible(kHistograms, true);
    setPageVisible(kComplete, view_.completeOutput);
    setPageVisible(kSorted, view_.sortedOutput);
    setPageVisible(kConvergence, view_.convergence);
    QApplication::restoreOverrideCursor();
    if (view_.input) fillInputs();
    if (view_.scattergrams) fillScatter();
}

const shared::TResultRec* MainWindow::shownInputs() {
    if (inputsFailed_ || controller_->resultState() < controller::ResultState::singleRun) return nullptr;
    try {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const auto& inputs = controller_->runInputs();
        QApplication::restoreOverrideCursor();
        const auto run = static_cast<std::size_t>(currunSpin_->value() - 1);
        return run < inputs.size() ? &inputs[run] : nullptr;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        inputsFailed_ = true;
        box(Box::error, tr("The inputs cannot be read: %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

void MainWindow::fillInputs() {
    const auto* inputs = shownInputs();
    inputModel_->setRecord(inputs);
    setPageVisible(kInput, view_.input && inputs != nullptr);
}

void MainWindow::fillScatter() {
    if (!controller_->haveResults()) return;
    ScatterPage::Source source;
    source.inputs = [this] { return shownInputs(); };
    source.outputs = [this]() -> const shared::TResultRec* {
        auto& records = controller_->runResults();
        return controller_->shownRecord() < records.size() ? &records[controller_->shownRecord()] : nullptr;
    };
    const QStringList errors = scatterPage_->setSource(source, view_.shortAddresses);
    for (const auto& e : errors) box(Box::error, e);
    setPageVisible(kScattergrams, errors.isEmpty());
}

void MainWindow::runNumberChanged() {
    if (!controller_->haveResults()) return;
    if (controller_->resultState() != controller::ResultState::runOutputs) {
        controller_->showRun(currunSpin_->value());
        showResults();
    } else if (view_.input) {
        fillInputs();
    }
}

int MainWindow::pageIndex(const QString& caption) const {
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == caption) return i;
    return -1;
}

void MainWindow::setPageVisible(const QString& caption, bool visible) {
    const int i = pageIndex(caption);
    if (i >= 0) tabs_->setTabVisible(i, visible);
}

void MainWindow::showPage(const QString& caption) {
    const int i = pageIndex(caption);
    if (i < 0) return;
    tabs_->setTabVisible(i, true);
    tabs_->setCurrentIndex(i);
}

void MainWindow::pageChanged() {
    const QString page = tabs_->tabText(tabs_->currentIndex());
    copyAction_->setEnabled(page != kSettings);
    if (graphOptionsAction_) graphOptionsAction_->setEnabled(page == kHistograms || page == kConvergence || page == kScattergrams);
    if (!controller_) return;
    const auto state = controller_->resultState();
    const bool runChoice = state == controller::ResultState::multiRun ||
                           (state == controller::ResultState::runOutputs && page == kInput);
    currunLabel_->setVisible(runChoice);
    currunSpin_->setVisible(runChoice);
}

void MainWindow::copyToClipboard() {
    QWidget* page = tabs_->currentWidget();
    if (auto* view = qobject_cast<QTableView*>(page)) {
        auto* model = view->model();
        QModelIndexList cells = view->selectionModel()->selectedIndexes();
        int top = 0, left = 0, bottom = model->rowCount() - 1, right = model->columnCount() - 1;
        if (!cells.isEmpty()) {
            top = bottom = cells.front().row();
            left = right = cells.front().column();
            for (const auto& c : cells) {
                top = std::min(top, c.row());
                bottom = std::max(bottom, c.row());
                left = std::min(left, c.column());
                right = std::max(right, c.column());
            }
        }
        QString text;
        for (int c = left; c <= right; ++c) text += '\t' + model->headerData(c, Qt::Horizontal).toString();
        text += '\n';
        for (int r = top; r <= bottom; ++r) {
            text += model->headerData(r, Qt::Vertical).toString();
            for (int c = left; c <= right; ++c) text += '\t' + model->index(r, c).data().toString();
            text += '\n';
        }
        QApplication::clipboard()->setText(text);
    } else if (page != nullptr && tabs_->currentIndex() != pageIndex(kSettings)) {
        QApplication::clipboard()->setPixmap(page->grab());
    }
}

void MainWindow::saveResults() {
    auto save = [this](const controller::SaveChoice& choice) {
        try {
            controller::saveRunResults(*controller_, choice, controller::Overwrite::refuse);
        } catch (const controller::EFileExists& e) {
            const auto answer =
                QMessageBox::question(this, tr("Save results"),
                                      QString::fromStdString(controller::overwriteQuestion(e.path())),
                                      QMessageBox::Yes | QMessageBox::Cancel);
            if (answer != QMessageBox::Yes) throw std::runtime_error("not saved: " + e.path() + " exists");
            controller::saveRunResults(*controller_, choice, controller::Overwrite::allow);
        }
    };
    auto* dialog = new SaveDialog(save, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QWidget* MainWindow::openGraphOptions(GraphKind kind, bool modal) {
    QChart* chart = nullptr;
    std::function<void()> redraw;
    if (kind == GraphKind::histogram) {
        chart = histogramPage_->chart();
        redraw = [this] { histogramPage_->redraw(); };
    } else if (kind == GraphKind::convergence) {
        chart = convergencePage_->chart();
        redraw = [this] { convergencePage_->draw(); };
    } else if (kind == GraphKind::scattergram) {
        chart = scatterPage_->chart();
        redraw = [this] { scatterPage_->redraw(); };
    }
    if (chart == nullptr || chart->scene() == nullptr || chart->scene()->views().isEmpty()) return nullptr;
    auto* view = qobject_cast<QChartView*>(chart->scene()->views().front());
    auto* dialog = new GraphOptionsDialog(graphOptions_[kind], view, redraw, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!modal) {
        dialog->show();
        return dialog;
    }
    dialog->exec();
    return nullptr;
}

QWidget* MainWindow::openHelp(const QString& file, const QString& caption) {
    QStringList dirs;
    if (!options_.docsDir.isEmpty()) dirs << options_.docsDir;
    dirs << options_.programDir + "/../share/doc/quorix" << QStringLiteral(QUORIX_SOURCE_DOCS);
    for (const auto& dir : dirs) {
        const QString path = dir + "/" + file;
        if (QFileInfo::exists(path)) {
            auto* help = new HelpWindow(path, caption);
            help->setAttribute(Qt::WA_DeleteOnClose);
            help->show();
            return help;
        }
    }
    box(Box::error, tr("The help file %1 was not found.").arg(file));
    return nullptr;
}

QWidget* MainWindow::openDialog(const QString& name) {
    QDialog* dialog = nullptr;
    if (name == "rng") {
        dialog = new RngDialog(settings_.rngIndex, [this](int index) {
            settings_.rngIndex = index;
            controller_->applyRecordSettings();
        }, this);
    } else if (name == "macros") {
        auto* macros = new MacroDialog(settings_.macros, this);
        std::string book;
        try {
            if (link_.attached()) book = link_.activeWorkbookName();
        } catch (const std::exception&) {
        }
        macros->setWindowTitle(book.empty() ? tr("Quorix - Excel macros") : "Macros - " + QString::fromStdString(book));
        dialog = macros;
    } else if (name == "miscellaneous") {
        dialog = new MiscDialog(settings_, view_, this);
    } else if (name == "about") {
        dialog = new AboutBox(this);
    } else if (name == "save") {
        saveResults();
        return findChild<SaveDialog*>();
    } else if (name == "messages") {
        showMessages();
        return messages_;
    }
    if (dialog == nullptr) return openAnalysis(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (controller_->running()) {
        // A run must end through the add-in; the window closes afterwards.
        controller_->cancel();
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

}  // namespace quorix::app
