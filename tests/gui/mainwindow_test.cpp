// The desktop controller as a user drives it: offscreen, against a real
// quorix-host with the add-in, each test in fresh runtime, documents,
// config and data folders.
#include <QApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTableView>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "controller/app/histogrampage.h"
#include "controller/app/mainwindow.h"
#include "tests/gui/testwindow.h"
#include "controller/app/messageswindow.h"
#include "controller/app/resulttablemodel.h"
#include "controller/app/savedialog.h"
#include "controller/core/automation_client.h"
#include "controller/core/saverun.h"
#include "controller/app/singleinstance.h"
#include "controller/app/summarymodel.h"
#include "controller/core/graphdata.h"
#include "controller/core/resultfiles.h"
#include "controller/core/statistics.h"
#include "controller/core/summarytable.h"
#include "controller/core/statustexts.h"
#include "examples/generate/workbookspec.h"
#include "examples/generate/xlsxwriter.h"

using quorix::app::MainWindow;

namespace {

const QString kBin = QStringLiteral(QUORIX_TEST_BIN_DIR);
const QString kExample = QStringLiteral(QUORIX_TEST_SOURCE_DIR "/examples/health-economic.xlsx");

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;  // the program folder, so the data directory, of the windows made here
    QStringList boxes_;

    std::unique_ptr<MainWindow> window() {
        auto w = quorix::testing::makeTestWindow(folder_, boxes_);
        return w;
    }

private slots:
    void init() { boxes_.clear(); }

    void runOfTheExampleShowsTheCoreStatisticsAndHistogram() {
        auto w = window();
        w->settings().iterations = 1000;
        QVERIFY2(w->openWorkbook(kExample), qPrintable(boxes_.join('\n')));
        QVERIFY(w->controller().connected());
        QVERIFY(w->calcButton()->isEnabled());
        w->calculateClicked();
        QVERIFY2(w->controller().haveResults(), qPrintable(boxes_.join('\n')));
        QCOMPARE(w->controller().resultState(), quorix::controller::ResultState::singleRun);
        QCOMPARE(w->iterationProgress()->value(), 1000);

        // The core's statistics over the result file the add-in wrote.
        const auto& rec = w->controller().controlRec();
        auto records = quorix::controller::readResultRecords(rec.resfile, 1);
        QCOMPARE(records.size(), std::size_t {1});
        quorix::shared::Trankar ranker;
        const auto stats = quorix::controller::recordStats(records[0], 95, ranker);
        auto* summary = w->summaryModel();
        QCOMPARE(summary->rowCount(), static_cast<int>(stats.size()));
        QVERIFY(summary->rowCount() > 0);
        for (int row = 0; row < summary->rowCount(); ++row) {
            QCOMPARE(summary->index(row, 0).data().toString().toStdString(), records[0].varnames[std::size_t(row)]);
            const auto expected = quorix::controller::summaryValues(stats[std::size_t(row)]);
            for (int col = 1; col < 8; ++col) {
                const double shown = summary->index(row, col).data(Qt::UserRole).toDouble();
                const double want = expected[std::size_t(col - 1)];
                QVERIFY2(shown == want || (std::isnan(shown) && std::isnan(want)),
                         qPrintable(QString("row %1 column %2: %3 != %4").arg(row).arg(col).arg(shown).arg(want)));
            }
        }
        QCOMPARE(summary->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QString("LCI 95%"));

        // The histogram of the first variable: 20 bins over 1000 values,
        // bins offered from 10 to 100, the bars those of the sorted values.
        auto* histogram = w->histogramPage();
        QCOMPARE(histogram->bins(), 20);
        auto* binsSpin = histogram->findChild<QSpinBox*>("BinsSpin");
        QCOMPARE(binsSpin->minimum(), 10);
        QCOMPARE(binsSpin->maximum(), 100);
        const auto& first = records[0].varvalues[0];
        std::vector<double> sorted(first.begin(), first.end());
        std::sort(sorted.begin(), sorted.end());
        const auto bars = quorix::controller::histogramBars(sorted, 20);
        QCOMPARE(histogram->bars().size(), std::size_t {20});
        std::int64_t total = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            QCOMPARE(histogram->bars()[i].count, bars[i].count);
            QCOMPARE(histogram->bars()[i].centre, bars[i].centre);
            total += bars[i].count;
        }
        QCOMPARE(total, std::int64_t {1000});
        binsSpin->setValue(35);
        QCOMPARE(histogram->bars().size(), std::size_t {35});
        QVERIFY2(w->messagesWindow()->text().contains("Number of iterations: 1000"), qPrintable(w->messagesWindow()->text()));
        QVERIFY(w->statusText().startsWith("Completed"));

        // Saving: the summary through the dialog, as the core writes it.
        auto* dialog = qobject_cast<quorix::app::SaveDialog*>(w->openDialog("save"));
        QVERIFY(dialog != nullptr);
        dialog->findChild<QCheckBox*>("SumsavCheck")->setChecked(true);
        QCOMPARE(dialog->saveNow(), QString("\"Save summary output to file\" is checked but has no file name."));
        const QString path = folder_.filePath("summary.csv");
        dialog->findChild<QLineEdit*>("Sumfname")->setText(path);
        QCOMPARE(dialog->saveNow(), QString("Results saved."));
        const QString expected = folder_.filePath("expected.csv");
        quorix::controller::saveRunResults(w->controller(), {"", "", expected.toStdString()});
        QFile saved(path), reference(expected);
        QVERIFY(saved.open(QIODevice::ReadOnly) && reference.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), reference.readAll());
        dialog->close();
    }

    void hostClosingDisconnectsCleanly() {
        auto w = window();
        QVERIFY2(w->openWorkbook(kExample), qPrintable(boxes_.join('\n')));
        QCOMPARE(w->windowTitle(), QString("Quorix - health-economic.xlsx"));
        // "Connect" lists it among the served workbooks.
        const auto served = quorix::controller::HostLink::servedWorkbooks();
        QCOMPARE(served.size(), std::size_t {1});
        QCOMPARE(served.front().workbook, std::string("health-economic.xlsx"));
        quorix::controller::SocketAutomation other(served.front().socketPath);
        other.attach();
        other.closeWorkbook();
        QTRY_VERIFY_WITH_TIMEOUT(!w->controller().connected(), 60000);
        QCOMPARE(w->windowTitle(), QString("Quorix - Not connected"));
        QVERIFY(!w->calcButton()->isEnabled());
        QVERIFY(boxes_.isEmpty());
    }

    void multipleRunsShowTheChosenRun() {
        auto w = window();
        w->findChild<QCheckBox*>("MultiCheck")->setChecked(true);
        w->findChild<QSpinBox*>("NumrunSpin")->setValue(3);
        w->findChild<QSpinBox*>("ItSpin")->setValue(100);
        QVERIFY2(w->openWorkbook(kExample), qPrintable(boxes_.join('\n')));
        w->calculateClicked();
        QCOMPARE(w->controller().resultState(), quorix::controller::ResultState::multiRun);
        auto* run = w->findChild<QSpinBox*>("CurrunSpin");
        QVERIFY(!run->isHidden());
        QCOMPARE(run->maximum(), 3);
        auto records = quorix::controller::readResultRecords(w->controller().controlRec().resfile, 3);
        quorix::shared::Trankar ranker;
        for (int r : {3, 2}) {
            run->setValue(r);
            const auto stats = quorix::controller::recordStats(records[std::size_t(r - 1)], 95, ranker);
            QCOMPARE(w->summaryModel()->index(0, 2).data(Qt::UserRole).toDouble(), stats[0].mean);
        }
        QVERIFY(records[1].varvalues[0] != records[2].varvalues[0]);
    }

    void cancelMidRunEndsIdleWithItsStatus() {
        auto w = window();
        w->settings().iterations = 2000000;
        QVERIFY2(w->openWorkbook(kExample), qPrintable(boxes_.join('\n')));
        // Cancel as a user would: a click on the button while progress shows.
        bool clicked = false;
        connect(w->iterationProgress(), &QProgressBar::valueChanged, this, [&](int value) {
            if (!clicked && value >= 20) {
                clicked = true;
                QTimer::singleShot(0, w->calcButton(), &QPushButton::click);
            }
        });
        QCOMPARE(w->calcButton()->text(), QString("Calculate"));
        w->calculateClicked();
        QVERIFY(clicked);
        QVERIFY(!w->controller().running());
        QVERIFY(!w->controller().haveResults());
        QCOMPARE(w->controller().lastStatus(), 11);
        const QString cancelled = QString::fromStdString(quorix::controller::statusText(11));
        QCOMPARE(cancelled, QString("Run cancelled by user"));
        QVERIFY2(boxes_.contains(cancelled), qPrintable(boxes_.join('\n')));
        QCOMPARE(w->statusText(), cancelled);
        QCOMPARE(w->calcButton()->text(), QString("Calculate"));
        QVERIFY(w->calcButton()->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(w->iterationProgress()->value(), 0);
    }

    void aChangedFileIsReloadedAndABrokenOneKeepsTheWorkbook() {
        const QString path = folder_.filePath("model.xlsx");
        auto write = [&](const char* constant) {
            const std::string cells = std::string("[Sheet1]\nA1 =QxNormal(10,2)\nA2 =QxOutput(\"X\",A1*0+") + constant + ")\n";
            quorix::examples::writeXlsx(quorix::examples::parseWorkbookSpec(cells, "model"), path.toStdString());
        };
        auto meanOfX = [&](MainWindow& w) {
            w.calculateClicked();
            return w.controller().haveResults() ? w.summaryModel()->index(0, 2).data(Qt::UserRole).toDouble() : -1.0;
        };
        write("5");
        auto w = window();
        w->settings().iterations = 50;
        QVERIFY2(w->openWorkbook(path), qPrintable(boxes_.join('\n')));
        QCOMPARE(meanOfX(*w), 5.0);

        // Saved by another program: the window reloads it by itself.
        write("7");
        QTRY_VERIFY_WITH_TIMEOUT(w->messagesWindow()->text().contains("Reloaded"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(w->controller().connected(), 60000);
        QCOMPARE(meanOfX(*w), 7.0);

        // A file that no longer loads: the workbook loaded before stays.
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("PK not a workbook");
        broken.close();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), 60000);
        QVERIFY2(boxes_.front().contains("was not reloaded"), qPrintable(boxes_.join('\n')));
        QVERIFY(w->controller().connected());
        QCOMPARE(meanOfX(*w), 7.0);

        // Asked by the window (File > Reload workbook): the same host reloads.
        write("9");
        QVERIFY2(w->reloadWorkbook(), qPrintable(boxes_.join('\n')));
        QCOMPARE(meanOfX(*w), 9.0);
    }

    void settingsSurviveARestart() {
        {
            auto w = window();
            w->findChild<QSpinBox*>("ItSpin")->setValue(2500);
            w->findChild<QSpinBox*>("CISpin")->setValue(90);
            w->findChild<QSpinBox*>("deciSpin")->setValue(5);
            w->findChild<QCheckBox*>("MultiCheck")->setChecked(true);
            w->findChild<QSpinBox*>("NumrunSpin")->setValue(4);
            w->findChild<QCheckBox*>("CompCheck")->setChecked(true);
            w->findChild<QCheckBox*>("ErrorCheck")->setChecked(false);
            w->settings().rngIndex = 4;
            w->settings().macros.iterationBefore = {true, "Before"};
            w->close();
        }
        auto w = window();
        QCOMPARE(w->findChild<QSpinBox*>("ItSpin")->value(), 2500);
        QCOMPARE(w->findChild<QSpinBox*>("CISpin")->value(), 90);
        QCOMPARE(w->findChild<QSpinBox*>("deciSpin")->value(), 5);
        QVERIFY(w->findChild<QCheckBox*>("MultiCheck")->isChecked());
        QCOMPARE(w->findChild<QSpinBox*>("NumrunSpin")->value(), 4);
        QVERIFY(w->findChild<QCheckBox*>("CompCheck")->isChecked());
        QVERIFY(!w->findChild<QCheckBox*>("ErrorCheck")->isChecked());
        QCOMPARE(w->settings().iterations, 2500);
        QCOMPARE(w->settings().rngIndex, 4);
        QVERIFY(w->settings().macros.iterationBefore.enabled);
        QCOMPARE(w->settings().macros.iterationBefore.name, std::string("Before"));
        QCOMPARE(w->summaryModel()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QString("LCI 90%"));

        // Unchecking "Multiple runs" puts the run count back to 1.
        w->findChild<QCheckBox*>("MultiCheck")->setChecked(false);
        QCOMPARE(w->settings().runs, 1);
        QVERIFY(!w->findChild<QCheckBox*>("MrunoutCheck")->isEnabled());
    }

    void aMillionCellTableScrollsReadingOnlyWhatShows() {
        // 10 variables of 100000 values behind a counting proxy.
        quorix::shared::TResultplusRec rec;
        rec.totvar = 10;
        rec.totit = 100000;
        for (int v = 0; v < rec.totvar; ++v) {
            rec.varnames.push_back("V" + std::to_string(v));
            rec.varvalues.emplace_back(std::size_t(rec.totit));
            for (int i = 0; i < rec.totit; ++i) rec.varvalues.back()[std::size_t(i)] = v * 1e6 + i;
        }
        quorix::app::ResultTableModel model(quorix::app::ResultTableModel::Order::iteration, "Iteration");
        model.setRecord(&rec);
        QCOMPARE(model.rowCount() * model.columnCount(), 1000000);
        struct Counting : QIdentityProxyModel {
            mutable long reads = 0;
            QVariant data(const QModelIndex& index, int role) const override {
                if (role == Qt::DisplayRole) ++reads;
                return QIdentityProxyModel::data(index, role);
            }
        } counting;
        counting.setSourceModel(&model);
        QTableView view;
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(&counting);
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.scrollToBottom();
        QApplication::processEvents();
        view.grab();
        QVERIFY2(counting.reads < 20000, qPrintable(QString::number(counting.reads)));
        QCOMPARE(model.index(99999, 9).data().toString(), QString("9099999.000"));
        model.setDecimals(1);
        QCOMPARE(model.index(0, 1).data().toString(), QString("1000000.0"));
    }

    void secondStartRaisesTheFirstAndEnds() {
        quorix::app::SingleInstance first;
        QVERIFY(first.claim());
        QSignalSpy raised(&first, &quorix::app::SingleInstance::activationRequested);
        QProcess second;
        second.start(kBin + "/quorix", {});
        QVERIFY(second.waitForStarted(30000));
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 120000);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
};

int main(int argc, char** argv) { return quorix::testing::runGuiTest<MainWindowTest>(argc, argv); }

#include "mainwindow_test.moc"
