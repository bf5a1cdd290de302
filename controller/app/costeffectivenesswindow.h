#pragma once
// The "Cost-effectiveness" window: the strategies chosen from the run's
// outputs (each a cost and an effect output), the reference, the
// willingness-to-pay grid and the population EVPI; the decision table, the
// probability of being cost-effective and the EVPI at every threshold, the
// cost-effectiveness plane, the acceptability curves with their frontier and
// the EVPI curve. The figures are the core's (analyseCostEffectiveness, as
// quorix-run makes them); the choices are remembered per workbook.
#include <QDialog>
#include <functional>

#include "controller/app/graphoptions.h"
#include "controller/core/cechoices.h"

class QCheckBox;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace quorix::app {

class CostEffectivenessWindow : public QDialog {
    Q_OBJECT
public:
    using ErrorBox = std::function<void(const QString&)>;
    // Called with the choices after each change that can be analysed.
    using Remember = std::function<void(const controller::CeChoices&)>;

    enum Page { decisionPage = 0, curvesPage, planePage, acceptabilityPage, evpiPage };

    // `runs`: the results, one record per run. `remembered`: the choices
    // kept for the workbook; without them the strategies are guessed from
    // the output names.
    CostEffectivenessWindow(std::vector<shared::TResultRec> runs, std::optional<controller::CeChoices> remembered,
                            const QString& captionTail, int decimals, Remember remember, ErrorBox errorBox,
                            QWidget* parent = nullptr);

    void setChoices(const controller::CeChoices& choices);
    controller::CeChoices choices() const;
    // The run shown (from 1).
    void setRun(int run);
    void showPage(Page page);

    // Empty until the choices can be analysed.
    const controller::CeResults& results() const { return results_; }
    // Why nothing is shown ("" when the analysis is shown).
    QString problem() const;
    QTableWidget* decisionTable() const { return decision_; }
    QTableWidget* curveTable() const { return curves_; }
    QChartView* chartView(Page page) const;

    // The shown chart's options (the program's, kept between windows).
    void setGraphOptions(GraphOptions* plane, GraphOptions* acceptability, GraphOptions* evpi);
    // "Graph options" for the shown chart page (not modal when asked).
    QWidget* openGraphOptions(bool modal = true);

private:
    void addStrategyRow(const controller::CeStrategySpec& spec);
    void removeStrategyRow();
    void fillReferences(const std::string& chosen);
    void choicesChanged();
    void analyse();
    void showRun();
    void fillTables();
    void drawCharts();
    void drawChart(Page page);
    GraphOptions* options(Page page) const;
    void copyToClipboard();
    void saveResults();

    std::vector<shared::TResultRec> runs_;
    QStringList outputs_;
    Remember remember_;
    ErrorBox errorBox_;
    controller::CeResults results_;
    bool filling_ = false;

    QTableWidget* strategies_;
    QComboBox* reference_;
    QDoubleSpinBox *wtpFrom_, *wtpTo_, *wtpStep_;
    QCheckBox* population_;
    QDoubleSpinBox *persons_, *discount_;
    QSpinBox* horizon_;
    QLabel* runLabel_;
    QSpinBox* run_;
    QSpinBox* decimals_;
    QLabel* problem_;
    QTabWidget* pages_;
    QTableWidget* decision_;
    QLabel* frontierText_;
    QTableWidget* curves_;
    QChartView *plane_, *acceptability_, *evpi_;
    GraphOptions ownPlane_ = defaultGraphOptions(GraphKind::cePlane);
    GraphOptions ownAcceptability_ = defaultGraphOptions(GraphKind::acceptability);
    GraphOptions ownEvpi_ = defaultGraphOptions(GraphKind::evpi);
    GraphOptions *planeOptions_ = &ownPlane_, *acceptabilityOptions_ = &ownAcceptability_, *evpiOptions_ = &ownEvpi_;
};

}  // namespace quorix::app
