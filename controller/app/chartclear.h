#pragma once
// Emptying a chart before it is drawn again.
#include <QString>

class QChart;

namespace quorix::app {

// Removes the chart's series and axes (the chart gives up ownership of a
// removed axis, so it is deleted here) and sets its title.
void clearChart(QChart* chart, const QString& title = {});

}  // namespace quorix::app
