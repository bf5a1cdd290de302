#include "controller/app/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

namespace quorix::app {

namespace {

void readInt(const QSettings& ini, const char* key, std::int32_t& value, std::int64_t low, std::int64_t high) {
    bool ok = false;
    const qlonglong v = ini.value(key).toLongLong(&ok);
    if (ok && v >= low && v <= high) value = static_cast<std::int32_t>(v);
}

void readBool(const QSettings& ini, const char* key, bool& value) {
    if (ini.contains(key)) value = ini.value(key).toBool();
}

void readText(const QSettings& ini, const char* key, std::string& value) {
    if (ini.contains(key)) value = ini.value(key).toString().toStdString();
}

constexpr controller::OptiMethod kOptiMethods[] {controller::OptiMethod::quasiNewton, controller::OptiMethod::simplex,
                                                 controller::OptiMethod::annealing, controller::OptiMethod::crossEntropy};

// "Optimization/Method1/tolerance": the name of the setting's field on the page.
std::string optiKey(controller::OptiMethod method, const controller::OptiSettingField& field) {
    return "Optimization/Method" + std::to_string(static_cast<int>(method)) + "/" + field.key;
}

}  // namespace

SettingsStore::SettingsStore(QString path) : path_(std::move(path)) {
    if (path_.isEmpty())
        path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorix/quorix.ini";
}

void SettingsStore::load(controller::ControllerSettings& s, ViewSettings& v) const {
    const QSettings ini(path_, QSettings::IniFormat);
    readInt(ini, "Main/ItSpin", s.iterations, 1, INT32_MAX);
    readInt(ini, "Main/NumrunSpin", s.runs, 1, 10000000);
    readBool(ini, "Settings/ScrupdateCheck", s.noScreenUpdates);
    readBool(ini, "Settings/MeanCheck", s.showMean);
    readBool(ini, "Settings/ErrorCheck", s.checkErrors);
    readInt(ini, "Settings/CISpin", s.confidencePercent, 50, 99);
    readInt(ini, "Settings/deciSpin", s.decimals, 0, 10);
    readBool(ini, "Settings/ScatterCheck", v.scattergrams);
    readBool(ini, "Settings/CompCheck", v.completeOutput);
    readBool(ini, "Settings/SortCheck", v.sortedOutput);
    readBool(ini, "Settings/InpCheck", v.input);
    readBool(ini, "Settings/ConverCheck", v.convergence);
    readBool(ini, "Settings/MultiCheck", s.multipleRuns);
    readBool(ini, "Settings/MrunoutCheck", s.multiRunIO);
    if (!s.multipleRuns) {
        s.runs = 1;
        s.multiRunIO = false;
    }
    readInt(ini, "Histograms/BinsSpin", v.bins, 10, 100);
    readInt(ini, "RNG/RNGRadio", s.rngIndex, 0, 6);
    readBool(ini, "Miscellaneous/shortaddCheck", v.shortAddresses);
    readInt(ini, "Miscellaneous/TruncSpin", s.truncmax, 1, 10000);
    readBool(ini, "Miscellaneous/SetItnoCheck", s.useSetItno);
    readBool(ini, "Macros/ItBeforeCheck", s.macros.iterationBefore.enabled);
    readText(ini, "Macros/ITBefmacname", s.macros.iterationBefore.name);
    readBool(ini, "Macros/ITAfterCheck", s.macros.iterationAfter.enabled);
    readText(ini, "Macros/ITAfmacname", s.macros.iterationAfter.name);
    readBool(ini, "Macros/MultBeforeCheck", s.macros.runBefore.enabled);
    readText(ini, "Macros/MultBefmacname", s.macros.runBefore.name);
    readBool(ini, "Macros/MultAfterCheck", s.macros.runAfter.enabled);
    readText(ini, "Macros/MultAfmacname", s.macros.runAfter.name);
    readBool(ini, "Macros/FireCheck", s.macros.noFireInMacro);
    auto& o = s.optimisation;
    readText(ini, "Optimization/MinOutput", o.name);
    readInt(ini, "Optimization/RestartSpin", o.restarts, 0, 10);
    std::int32_t method = static_cast<std::int32_t>(o.method), by = s.optimizationByRun ? 1 : 0;
    readInt(ini, "Optimization/MethodRadio", method, 0, 3);
    readInt(ini, "Optimization/RunRadio", by, 0, 1);
    o.method = static_cast<controller::OptiMethod>(method);
    s.optimizationByRun = by == 1;
    readBool(ini, "Optimization/FirstCheck", o.firstIterationOnly);
    readBool(ini, "Optimization/NoisyCheck", o.amNoisy);
    for (const auto m : kOptiMethods)
        for (const auto& f : controller::optiSettingFields(m)) readText(ini, optiKey(m, f).c_str(), o.*(f.text));
}

void SettingsStore::save(const controller::ControllerSettings& s, const ViewSettings& v) const {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings ini(path_, QSettings::IniFormat);
    ini.setValue("Main/ItSpin", s.iterations);
    ini.setValue("Main/NumrunSpin", s.runs);
    ini.setValue("Settings/ScrupdateCheck", s.noScreenUpdates);
    ini.setValue("Settings/MeanCheck", s.showMean);
    ini.setValue("Settings/ErrorCheck", s.checkErrors);
    ini.setValue("Settings/CISpin", s.confidencePercent);
    ini.setValue("Settings/deciSpin", s.decimals);
    ini.setValue("Settings/ScatterCheck", v.scattergrams);
    ini.setValue("Settings/CompCheck", v.completeOutput);
    ini.setValue("Settings/SortCheck", v.sortedOutput);
    ini.setValue("Settings/InpCheck", v.input);
    ini.setValue("Settings/ConverCheck", v.convergence);
    ini.setValue("Settings/MultiCheck", s.multipleRuns);
    ini.setValue("Settings/MrunoutCheck", s.multiRunIO);
    ini.setValue("Histograms/BinsSpin", v.bins);
    ini.setValue("RNG/RNGRadio", s.rngIndex);
    ini.setValue("Miscellaneous/shortaddCheck", v.shortAddresses);
    ini.setValue("Miscellaneous/TruncSpin", s.truncmax);
    ini.setValue("Miscellaneous/SetItnoCheck", s.useSetItno);
    ini.setValue("Macros/ItBeforeCheck", s.macros.iterationBefore.enabled);
    ini.setValue("Macros/ITBefmacname", QString::fromStdString(s.macros.iterationBefore.name));
    ini.setValue("Macros/ITAfterCheck", s.macros.iterationAfter.enabled);
    ini.setValue("Macros/ITAfmacname", QString::fromStdString(s.macros.iterationAfter.name));
    ini.setValue("Macros/MultBeforeCheck", s.macros.runBefore.enabled);
    ini.setValue("Macros/MultBefmacname", QString::fromStdString(s.macros.runBefore.name));
    ini.setValue("Macros/MultAfterCheck", s.macros.runAfter.enabled);
    ini.setValue("Macros/MultAfmacname", QString::fromStdString(s.macros.runAfter.name));
    ini.setValue("Macros/FireCheck", s.macros.noFireInMacro);
    const auto& o = s.optimisation;
    ini.setValue("Optimization/MinOutput", QString::fromStdString(o.name));
    ini.setValue("Optimization/RestartSpin", o.restarts);
    ini.setValue("Optimization/MethodRadio", static_cast<int>(o.method));
    ini.setValue("Optimization/RunRadio", s.optimizationByRun ? 1 : 0);
    ini.setValue("Optimization/FirstCheck", o.firstIterationOnly);
    ini.setValue("Optimization/NoisyCheck", o.amNoisy);
    for (const auto m : kOptiMethods)
        for (const auto& f : controller::optiSettingFields(m))
            ini.setValue(optiKey(m, f).c_str(), QString::fromStdString(o.*(f.text)));
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the settings file " + path_.toStdString());
}

}  // namespace quorix::app
