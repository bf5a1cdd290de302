// The cost-effectiveness window's tables: the decision table with the
// efficient frontier below it, the probabilities and EVPI at every
// threshold, and copying and saving them.
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>

#include "controller/app/costeffectivenesswindow.h"
#include "controller/core/summarytable.h"

namespace quorix::app {

namespace {

using controller::CeStatus;

// Each call makes a new item. Number cells are right-aligned, while text cells keep the default
// alignment.
void setCell(QTableWidget* t, int row, int column, const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(row, column, item);
}

// Infinite and NaN values show as "-". Finite values use the core's fixed formatting with
// `decimals` places.
QString fixed(double v, int decimals) {
    return std::isfinite(v) ? QString::fromStdString(controller::formatFixed(v, decimals)) : QStringLiteral("-");
}

// The headings and cells of a table, rows ended by CR LF; `quote` for CSV.
QString tableText(const QTableWidget* t, QChar separator, bool quote) {
    // For CSV each field is quoted with inner quotes doubled, so the text A"B becomes "A""B". A
    // missing cell gives an empty field.
    auto field = [quote](QString s) { return quote ? '"' + s.replace('"', "\"\"") + '"' : s; };
    QString out;
    for (int c = 0; c < t->columnCount(); ++c)
        out += (c ? QString(separator) : QString()) + field(t->horizontalHeaderItem(c)->text());
    out += "\r\n";
    for (int r = 0; r < t->rowCount(); ++r) {
        for (int c = 0; c < t->columnCount(); ++c)
            out += (c ? QString(separator) : QString()) + field(t->item(r, c) ? t->item(r, c)->text() : QString());
        out += "\r\n";
    }
    return out;
}

}  // namespace

void CostEffectivenessWindow::fillTables() {
    // clear() drops the headers and items, and the row counts are reset as well, so a missing run
    // leaves both tables empty.
    decision_->clear();
    curves_->clear();
    decision_->setRowCount(0);
    curves_->setRowCount(0);
    frontierText_->clear();
    const auto r = std::size_t(run_->value() - 1);
    // No analysis for this run: both tables lose their columns, and the frontier text stays empty.
    if (r >= results_.runs.size()) {
        decision_->setColumnCount(0);
        curves_->setColumnCount(0);
        return;
    }
    const auto& a = results_.runs[r];
    const auto& rows = a.table.rows;
    const int d = decimals_->value();
    const QStringList headings {tr("Strategy"), tr("Mean cost"), tr("Mean effect"), tr("Inc. cost"), tr("Inc. effect"), tr("ICER")};
    decision_->setColumnCount(int(headings.size()));
    decision_->setHorizontalHeaderLabels(headings);
    decision_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& row = rows[std::size_t(i)];
        setCell(decision_, i, 0, QString::fromStdString(row.name), false);
        const double values[] {row.meanCost, row.meanEffect, row.incCost, row.incEffect};
        for (int c = 0; c < 4; ++c) setCell(decision_, i, c + 1, fixed(values[c], d), true);
        // The ICER column shows a number only for strategies on the frontier; the others show the
        // core's status text, translated.
        setCell(decision_, i, 5, row.status == CeStatus::frontier ? fixed(row.icer, d) : tr(controller::ceStatusText(row.status)), true);
    }
    QStringList frontier;
    // The frontier, the reference and each switch's from and to are indexes into the decision
    // table rows.
    for (const auto j : a.table.frontier) frontier << QString::fromStdString(rows[j].name);
    // For example, with 1000 iterations and a frontier of A, B and C, the text ends "ICERs along
    // the efficient frontier: A → B → C."
    QString text = tr("%1 iterations. Increments against the reference, %2; ICERs along the efficient frontier: %3.")
                       .arg(a.iterations)
                       .arg(QString::fromStdString(rows[a.table.reference].name), frontier.join(QString::fromUtf8(" \u2192 ")));
    // Adds one line for each threshold where the optimal strategy changes, with the threshold
    // shown without decimals.
    for (const auto& s : a.switches)
        text += '\n' + tr("The optimal strategy changes from %1 to %2 at %3.")
                           .arg(QString::fromStdString(rows[s.from].name), QString::fromStdString(rows[s.to].name),
                                fixed(s.lambda, 0));
    frontierText_->setText(text);

    QStringList curveHeadings {tr("WTP")};
    // There is one probability column per decision table row, so the values in each point's
    // probability list fill those columns in order.
    for (const auto& row : rows) curveHeadings << tr("P(%1)").arg(QString::fromStdString(row.name));
    curveHeadings << tr("Optimal") << tr("EVPI");
    if (results_.populationFactor) curveHeadings << tr("Population EVPI");
    curves_->setColumnCount(int(curveHeadings.size()));
    curves_->setHorizontalHeaderLabels(curveHeadings);
    curves_->setRowCount(int(a.curve.size()));
    for (int i = 0; i < int(a.curve.size()); ++i) {
        const auto& p = a.curve[std::size_t(i)];
        int c = 0;
        setCell(curves_, i, c++, fixed(p.lambda, 0), true);
        // Probabilities always use three decimals and WTP none; the EVPI columns follow the
        // decimals box.
        for (const double pr : p.probability) setCell(curves_, i, c++, fixed(pr, 3), true);
        setCell(curves_, i, c++, QString::fromStdString(rows[p.optimal].name), false);
        setCell(curves_, i, c++, fixed(p.evpi, d), true);
        // Population EVPI is the per-person EVPI times the core's population factor. The column
        // exists only when results_ has a population factor.
        if (results_.populationFactor) setCell(curves_, i, c++, fixed(p.evpi * *results_.populationFactor, d), true);
    }
    decision_->resizeColumnsToContents();
    curves_->resizeColumnsToContents();
}

// The two table pages copy tab-separated text. Every other page is a chart page and copies an
// image of its view.
void CostEffectivenessWindow::copyToClipboard() {
    const auto page = Page(pages_->currentIndex());
    if (page == decisionPage) QApplication::clipboard()->setText(tableText(decision_, '\t', false));
    else if (page == curvesPage) QApplication::clipboard()->setText(tableText(curves_, '\t', false));
    else QApplication::clipboard()->setPixmap(chartView(page)->grab());
}

void CostEffectivenessWindow::saveResults() {
    // Nothing is saved until an analysis exists.
    if (results_.runs.empty()) return;
    const auto page = Page(pages_->currentIndex());
    // A chart is saved from its graph options; elsewhere the shown table.
    QTableWidget* t = page == curvesPage ? curves_ : decision_;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save results"), {}, tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    QFile file(path);
    // A failed open, write or flush is reported through the error box with the file's error text.
    // The file closes when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(tableText(t, ',', true).toUtf8()) < 0 ||
        !file.flush())
        errorBox_(tr("The table could not be saved to %1: %2").arg(path, file.errorString()));
}

}  // namespace quorix::app
