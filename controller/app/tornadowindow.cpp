#include "controller/app/tornadowindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controller/app/analysisgrid.h"
#include "controller/app/graphoptionsdialog.h"
#include "controller/app/tornadochart.h"

namespace quorix::app {

TornadoWindow::TornadoWindow(GraphKind kind, ErrorBox errorBox, QWidget* parent)
    : QDialog(parent), errorBox_(std::move(errorBox)), ownGraphOptions_(defaultGraphOptions(kind)) {}

QGroupBox* TornadoWindow::makeMethodChoice(std::span<const char* const> captions) {
    auto* group = new QGroupBox(tr("Sensitivity method"));
    auto* layout = new QVBoxLayout(group);
    methodRadio_ = new QButtonGroup(this);
    for (int i = 0; i < int(captions.size()); ++i) {
        auto* radio = new QRadioButton(tr(captions[std::size_t(i)]));
        methodRadio_->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

QGroupBox* TornadoWindow::makeInputChoice() {
    auto* group = new QGroupBox(tr("Sensitivity inputs"));
    auto* layout = new QVBoxLayout(group);
    inputRadio_ = new QButtonGroup(this);
    inputRadio_->addButton(new QRadioButton(tr("All input variables")), 0);
    inputRadio_->addButton(new QRadioButton(tr("QxSensInput variables only")), 1);
    for (auto* b : inputRadio_->buttons()) layout->addWidget(b);
    return group;
}

void TornadoWindow::makePages(const char* gridName, const QString& tableTitle) {
    list_ = new QListWidget;
    list_->setObjectName("SensvarList");
    list_->setMaximumWidth(220);
    chart_ = new TornadoChart;
    auto* tornadoPage = new QWidget;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(tr("Choose output variable")));
    listColumn->addWidget(list_, 1);
    auto* tornadoLayout = new QHBoxLayout(tornadoPage);
    tornadoLayout->addLayout(listColumn);
    tornadoLayout->addWidget(chart_, 1);
    grid_ = new AnalysisGrid;
    grid_->setObjectName(gridName);
    pages_ = new QTabWidget;
    pages_->addTab(tornadoPage, tr("Tornado plots"));
    pages_->addTab(grid_, tableTitle);
}

QMenuBar* TornadoWindow::makeMenus() {
    auto* menus = new QMenuBar;
    auto* file = menus->addMenu(tr("File"));
    file->addAction(tr("Save results"), this, &TornadoWindow::saveResults);
    file->addAction(tr("Close"), this, &QDialog::accept);
    auto* options = menus->addMenu(tr("Options"));
    auto* copy = options->addAction(tr("Copy to clipboard"), this, &TornadoWindow::copyToClipboard);
    copy->setShortcut(QKeySequence::Copy);
    addAction(copy);
    addAction(options->addAction(tr("Graph options"), this, [this] { openGraphOptions(); }));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    return menus;
}

void TornadoWindow::setGraphOptions(GraphOptions* options) {
    graphOptions_ = options != nullptr ? options : &ownGraphOptions_;
    showTornado(list_->currentRow());
}

QWidget* TornadoWindow::openGraphOptions(bool modal) {
    auto* dialog = new GraphOptionsDialog(*graphOptions_, chart_, [this] { showTornado(list_->currentRow()); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) dialog->exec();
    else dialog->show();
    return modal ? nullptr : dialog;
}

void TornadoWindow::copyToClipboard() {
    if (pages_->currentIndex() == kTablePage)
        QApplication::clipboard()->setText(grid_->text('\t', false));
    else
        QApplication::clipboard()->setPixmap(chart_->grab());
}

void TornadoWindow::saveResults() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save results"), {}, tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    QString error;
    if (!saveGridCsv(*grid_, path, error)) errorBox_(tr("The table could not be saved to %1: %2").arg(path, error));
}

}  // namespace quorix::app
