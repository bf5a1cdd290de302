#pragma once
// The three charts of the cost-effectiveness window, drawn with Qt Charts
// from one run's analysis: the cost-effectiveness plane (every strategy's
// incremental effect and cost against the reference per iteration, with its
// mean), the acceptability curves with the acceptability frontier, and the
// EVPI curve. A strategy has the same colour in every chart.
#include <QColor>
#include <optional>
#include <vector>

#include "controller/core/costeffectiveness.h"

class QChart;

namespace quorix::app {

// The colour of the strategy at `index`.
QColor strategyColour(std::size_t index);

// At most this many points of a strategy are drawn on the plane (evenly
// spaced iterations), as in the run report.
inline constexpr std::size_t kPlanePoints = 1000;

void drawCePlane(QChart* chart, const controller::CeAnalysis& analysis,
                 const std::vector<controller::CeStrategy>& strategies, const QString& runText);
void drawAcceptability(QChart* chart, const controller::CeAnalysis& analysis, const QString& runText);
void drawEvpi(QChart* chart, const controller::CeAnalysis& analysis, std::optional<double> populationFactor,
              const QString& runText);

}  // namespace quorix::app
