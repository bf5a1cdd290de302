#pragma once
// The "Optimization" page: the QxMinimize function, the method and its
// settings, the re-starts, by iteration or by run. Every change goes into
// the controller's settings at once; the run controller converts and
// checks them when a run starts.
#include <QWidget>

#include "controller/core/controlsettings.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace quorix::app {

class OptimisationPage : public QWidget {
    Q_OBJECT
public:
    explicit OptimisationPage(controller::ControllerSettings& settings, QWidget* parent = nullptr);

    // Shows the settings (after they were loaded).
    void showSettings();
    // The text field of a method's setting by its key ("tolerance").
    QLineEdit* field(controller::OptiMethod method, const char* key) const;
    void setMethod(controller::OptiMethod method);
    void setByRun(bool byRun);

private:
    controller::ControllerSettings& settings_;
    QLineEdit* name_;
    QSpinBox* restarts_;
    QButtonGroup* method_;
    QButtonGroup* by_;
    QCheckBox* first_;
    QCheckBox* noisy_;
    QStackedWidget* methodPages_;
};

}  // namespace quorix::app
