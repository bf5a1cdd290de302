#include "controller/app/chartclear.h"

#include <QAbstractAxis>
#include <QChart>

namespace quorix::app {

void clearChart(QChart* chart, const QString& title) {
    chart->removeAllSeries();
    for (auto* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(title);
}

}  // namespace quorix::app
