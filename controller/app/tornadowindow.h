#pragma once
// What the two sensitivity windows share: the choice of method and of
// inputs, a page with an output list and its tornado, a page with the
// table, the menus, the tornado's graph options, copying the shown page and
// saving the table. Each window computes and draws its own.
#include <QDialog>
#include <functional>
#include <span>

#include "controller/app/graphoptions.h"

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QMenuBar;
class QTabWidget;

namespace quorix::app {

class AnalysisGrid;
class TornadoChart;

class TornadoWindow : public QDialog {
    Q_OBJECT
public:
    using ErrorBox = std::function<void(const QString&)>;

    AnalysisGrid* grid() const { return grid_; }
    TornadoChart* tornado() const { return chart_; }
    QListWidget* outputList() const { return list_; }

    // The tornado of an output (a row of the output list).
    virtual void showTornado(int output) = 0;

    // The tornado's graph options: the program's (kept between windows) or,
    // until set, the window's own. Setting them draws the tornado again.
    void setGraphOptions(GraphOptions* options);
    GraphOptions& graphOptions() const { return *graphOptions_; }
    // "Graph options" of the Options and pop-up menus, not modal when asked.
    QWidget* openGraphOptions(bool modal = true);

protected:
    TornadoWindow(GraphKind kind, ErrorBox errorBox, QWidget* parent);

    // "Sensitivity method": a radio button per caption (methodRadio_, ids in
    // caption order, none checked).
    QGroupBox* makeMethodChoice(std::span<const char* const> captions);
    // "Sensitivity inputs": all inputs (id 0) or QxSensInput ones only (id 1),
    // in inputRadio_, none checked.
    QGroupBox* makeInputChoice();
    // The output list with its tornado and the table (named `gridName`), on
    // the pages "Tornado plots" and `tableTitle`.
    void makePages(const char* gridName, const QString& tableTitle);
    // File (Save results, Close) and Options (Copy to clipboard, Graph
    // options), the Options actions also on the window's pop-up menu.
    QMenuBar* makeMenus();

    // Options > Copy to clipboard: the table as tab-separated text, or the tornado as a picture.
    void copyToClipboard();
    // File > Save results: the table as CSV.
    void saveResults();

    static constexpr int kTablePage = 1;

    ErrorBox errorBox_;
    QButtonGroup* methodRadio_ = nullptr;
    QButtonGroup* inputRadio_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QListWidget* list_ = nullptr;
    TornadoChart* chart_ = nullptr;
    AnalysisGrid* grid_ = nullptr;
    GraphOptions ownGraphOptions_;
    GraphOptions* graphOptions_ = &ownGraphOptions_;
};

}  // namespace quorix::app
