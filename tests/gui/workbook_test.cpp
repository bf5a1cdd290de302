// View > Workbook against a real quorix-host: values and formulas of the
// served sheets, sampling and output cells coloured, blocks read only as
// they show, the view read again after a reload.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "controller/app/mainwindow.h"
#include "tests/gui/testwindow.h"
#include "controller/app/workbookmodel.h"
#include "controller/app/workbookwindow.h"
#include "examples/generate/workbookspec.h"
#include "examples/generate/xlsxwriter.h"

using quorix::app::MainWindow;
using quorix::app::WorkbookModel;

class WorkbookViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QStringList boxes_;

    std::unique_ptr<MainWindow> window() {
        auto w = quorix::testing::makeTestWindow(folder_, boxes_);
        return w;
    }

    void write(const QString& path, const char* a2) {
        const std::string cells = std::string("[Model]\nA1 =QxNormal(10,2)\nA2 ") + a2 +
                                  "\nA3 =A2*2\nA4 =QxOutput(\"X\",A1+A3)\nB1 'plain text\nA5 =1/0\n"
                                  "C1:C2 {=A2:A3*1}\n"
                                  "[Big]\nA1 1\nZ5000 2\n";
        quorix::examples::writeXlsx(quorix::examples::parseWorkbookSpec(cells, "model"), path.toStdString());
    }

private slots:
    void showsValuesFormulasAndMarksReadingOnlyVisibleBlocks() {
        const QString path = folder_.filePath("model.xlsx");
        write(path, "5");
        auto w = window();
        QVERIFY2(w->openWorkbook(path), qPrintable(boxes_.join('\n')));
        auto* book = w->workbookWindow();
        book->show();
        QCOMPARE(book->tabs()->count(), 2);
        QCOMPARE(book->tabs()->tabText(0), QString("Model"));
        QCOMPARE(book->tabs()->tabText(1), QString("Big"));

        WorkbookModel* model = book->model(0);
        QCOMPARE(model->index(2, 0).data().toString(), QString("10"));
        QCOMPARE(model->index(0, 1).data().toString(), QString("plain text"));
        book->view(0)->setCurrentIndex(model->index(2, 0));
        QCOMPARE(book->formulaLine()->text(), QString("A3: =A2*2"));
        QCOMPARE(model->index(4, 0).data().toString(), QString("#DIV/0!"));
        QCOMPARE(model->formula(model->index(1, 2)), QString("{=A2:A3*1}"));
        QCOMPARE(model->index(1, 2).data().toString(), QString("10"));
        book->view(0)->setCurrentIndex(model->index(0, 1));
        QCOMPARE(book->formulaLine()->text(), QString("B1: plain text"));

        QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), WorkbookModel::kRandomColour);
        QCOMPARE(model->index(3, 0).data(Qt::BackgroundRole).value<QColor>(), WorkbookModel::kOutputColour);
        QVERIFY(!model->index(2, 0).data(Qt::BackgroundRole).isValid());

        // 5000 x 26 cells are 79 blocks; the view reads the ones it shows.
        book->tabs()->setCurrentIndex(1);
        WorkbookModel* big = book->model(1);
        QCOMPARE(big->rowCount(), 5000);
        QCOMPARE(big->columnCount(), 26);
        QTest::qWait(50);
        QCOMPARE(big->blocksFetched(), 1);
        book->view(1)->scrollTo(big->index(4999, 25));
        QTest::qWait(50);
        QCOMPARE(big->index(4999, 25).data().toString(), QString("2"));
        // The last rows may straddle two blocks: at most three of 79 read.
        QVERIFY2(big->blocksFetched() <= 3, qPrintable(QString::number(big->blocksFetched())));

        // A reload reads the workbook again; a run leaves the view usable.
        write(path, "7");
        QVERIFY2(w->reloadWorkbook(), qPrintable(boxes_.join('\n')));
        QVERIFY2(book->model(0), qPrintable(book->statusLine()->text()));
        QCOMPARE(book->model(0)->index(2, 0).data().toString(), QString("14"));
        w->settings().iterations = 20;
        w->calculateClicked();
        QVERIFY2(w->controller().haveResults(), qPrintable(boxes_.join('\n')));
        // The host may finish the run's last request after the window's first
        // try; the grid stays and is read again.
        QTRY_VERIFY_WITH_TIMEOUT(book->statusLine()->text().startsWith("Sampling"), 10000);
        QCOMPARE(book->tabs()->count(), 2);
        QCOMPARE(book->model(0)->index(2, 0).data().toString(), QString("14"));
    }
};

QTEST_MAIN(WorkbookViewTest)
#include "workbook_test.moc"
