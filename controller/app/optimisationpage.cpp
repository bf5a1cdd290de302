#include "controller/app/optimisationpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <string_view>

namespace quorix::app {

namespace {

using controller::OptiMethod;

constexpr OptiMethod kMethods[] {OptiMethod::quasiNewton, OptiMethod::simplex, OptiMethod::annealing,
                                 OptiMethod::crossEntropy};
const char* const kMethodCaptions[] {"Quasi-Newton", "Down-hill Simplex", "Simulated Annealing", "Cross-Entropy"};

QString fieldName(OptiMethod method, const char* key) {
    return QStringLiteral("Method%1/%2").arg(static_cast<int>(method)).arg(QString::fromLatin1(key));
}

}  // namespace

OptimisationPage::OptimisationPage(controller::ControllerSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    name_ = new QLineEdit;
    name_->setObjectName("MinOutput");
    restarts_ = new QSpinBox;
    restarts_->setObjectName("RestartSpin");
    restarts_->setRange(0, 10);
    restarts_->setMaximumWidth(80);

    auto* method = new QGroupBox(tr("Method"));
    method->setObjectName("MethodRadio");
    auto* methodLayout = new QVBoxLayout(method);
    method_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(tr(kMethodCaptions[i]));
        method_->addButton(radio, i);
        methodLayout->addWidget(radio);
    }
    auto* by = new QGroupBox(tr("Iteration or Run"));
    by->setObjectName("RunRadio");
    auto* byLayout = new QVBoxLayout(by);
    by_ = new QButtonGroup(this);
    by_->addButton(new QRadioButton(tr("Iteration")), 0);
    by_->addButton(new QRadioButton(tr("Run")), 1);
    for (auto* b : by_->buttons()) byLayout->addWidget(b);
    first_ = new QCheckBox(tr("First iteration only"));
    first_->setObjectName("FirstCheck");

    // One page of settings per method; only the chosen method's shows.
    methodPages_ = new QStackedWidget;
    noisy_ = new QCheckBox(tr("Noisy optimisation"));
    noisy_->setObjectName("NoisyCheck");
    for (int i = 0; i < 4; ++i) {
        const OptiMethod m = kMethods[i];
        auto* group = new QGroupBox(tr(kMethodCaptions[i]));
        auto* form = new QFormLayout(group);
        for (const auto& f : controller::optiSettingFields(m)) {
            auto* edit = new QLineEdit;
            edit->setObjectName(fieldName(m, f.key));
            edit->setMaximumWidth(160);
            auto text = f.text;
            connect(edit, &QLineEdit::textEdited, this,
                    [this, text](const QString& t) { settings_.optimisation.*text = t.toStdString(); });
            if (m == OptiMethod::simplex && std::string_view(f.key) == "noise-tolerance") form->addRow(noisy_);
            form->addRow(tr(f.label), edit);
        }
        methodPages_->addWidget(group);
    }
    methodPages_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* left = new QFormLayout;
    left->addRow(tr("Name of QxMinimize function"), name_);
    left->addRow(tr("Number of re-starts"), restarts_);
    left->addRow(method);
    left->addRow(by);
    left->addRow(first_);
    auto* right = new QVBoxLayout;
    right->addWidget(methodPages_);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { settings_.optimisation.name = t.toStdString(); });
    connect(restarts_, &QSpinBox::valueChanged, this, [this](int n) { settings_.optimisation.restarts = n; });
    connect(method_, &QButtonGroup::idClicked, this, [this](int id) { setMethod(kMethods[id]); });
    connect(by_, &QButtonGroup::idClicked, this, [this](int id) { setByRun(id == 1); });
    connect(first_, &QCheckBox::toggled, this, [this](bool on) { settings_.optimisation.firstIterationOnly = on; });
    connect(noisy_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.optimisation.amNoisy = on;
        field(OptiMethod::simplex, "noise-tolerance")->setEnabled(on);
    });
    showSettings();
}

QLineEdit* OptimisationPage::field(OptiMethod method, const char* key) const {
    return findChild<QLineEdit*>(fieldName(method, key));
}

void OptimisationPage::setMethod(OptiMethod method) {
    settings_.optimisation.method = method;
    method_->button(static_cast<int>(method))->setChecked(true);
    methodPages_->setCurrentIndex(static_cast<int>(method));
}

void OptimisationPage::setByRun(bool byRun) {
    settings_.optimizationByRun = byRun;
    by_->button(byRun ? 1 : 0)->setChecked(true);
    // Only a minimisation after each iteration can be limited to the first.
    first_->setEnabled(!byRun);
}

void OptimisationPage::showSettings() {
    const auto& o = settings_.optimisation;
    const QSignalBlocker blockName(name_), blockRestarts(restarts_), blockFirst(first_), blockNoisy(noisy_);
    name_->setText(QString::fromStdString(o.name));
    restarts_->setValue(o.restarts);
    first_->setChecked(o.firstIterationOnly);
    noisy_->setChecked(o.amNoisy);
    for (const OptiMethod m : kMethods)
        for (const auto& f : controller::optiSettingFields(m)) field(m, f.key)->setText(QString::fromStdString(o.*(f.text)));
    field(OptiMethod::simplex, "noise-tolerance")->setEnabled(o.amNoisy);
    setMethod(o.method);
    setByRun(settings_.optimizationByRun);
}

}  // namespace quorix::app
