// The cost-effectiveness choices per workbook, in the settings file as the
// array [CostEffectiveness]: one entry per workbook with its strategies,
// reference, willingness-to-pay grid and population.
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <stdexcept>

#include "controller/app/settingsstore.h"

namespace quorix::app {

namespace {

const QString kArray = QStringLiteral("CostEffectiveness");

controller::CeChoices readEntry(const QSettings& ini) {
    controller::CeChoices c;
    c.reference = ini.value("Reference").toString().toStdString();
    const auto number = [&](const char* key, double& value) {
        bool ok = false;
        const double v = ini.value(key).toDouble(&ok);
        if (ok) value = v;
    };
    number("WtpFrom", c.wtpFrom);
    number("WtpTo", c.wtpTo);
    number("WtpStep", c.wtpStep);
    if (ini.contains("Persons")) {
        controller::CePopulation p;
        number("Persons", p.persons);
        bool ok = false;
        const int horizon = ini.value("Horizon").toInt(&ok);
        if (ok) p.horizon = horizon;
        number("Discount", p.discount);
        c.population = p;
    }
    return c;
}

struct Entry {
    QString workbook;
    controller::CeChoices choices;
};

std::vector<Entry> readAll(QSettings& ini) {
    std::vector<Entry> entries;
    const int n = ini.beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        Entry e {ini.value("Workbook").toString(), readEntry(ini)};
        const int strategies = ini.beginReadArray("Strategies");
        for (int j = 0; j < strategies; ++j) {
            ini.setArrayIndex(j);
            e.choices.strategies.push_back({ini.value("Name").toString().toStdString(),
                                            ini.value("Cost").toString().toStdString(),
                                            ini.value("Effect").toString().toStdString()});
        }
        ini.endArray();
        entries.push_back(std::move(e));
    }
    ini.endArray();
    return entries;
}

}  // namespace

std::optional<controller::CeChoices> SettingsStore::loadCostEffectiveness(const QString& workbook) const {
    QSettings ini(path_, QSettings::IniFormat);
    for (auto& e : readAll(ini))
        if (e.workbook == workbook) return std::move(e.choices);
    return std::nullopt;
}

void SettingsStore::saveCostEffectiveness(const QString& workbook, const controller::CeChoices& choices) const {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings ini(path_, QSettings::IniFormat);
    auto entries = readAll(ini);
    bool found = false;
    for (auto& e : entries)
        if (e.workbook == workbook) e.choices = choices, found = true;
    if (!found) entries.push_back({workbook, choices});
    ini.remove(kArray);
    ini.beginWriteArray(kArray, int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        const auto& e = entries[std::size_t(i)];
        const auto& c = e.choices;
        ini.setArrayIndex(i);
        ini.setValue("Workbook", e.workbook);
        ini.setValue("Reference", QString::fromStdString(c.reference));
        ini.setValue("WtpFrom", c.wtpFrom);
        ini.setValue("WtpTo", c.wtpTo);
        ini.setValue("WtpStep", c.wtpStep);
        if (c.population) {
            ini.setValue("Persons", c.population->persons);
            ini.setValue("Horizon", c.population->horizon);
            ini.setValue("Discount", c.population->discount);
        }
        ini.beginWriteArray("Strategies", int(c.strategies.size()));
        for (int j = 0; j < int(c.strategies.size()); ++j) {
            const auto& s = c.strategies[std::size_t(j)];
            ini.setArrayIndex(j);
            ini.setValue("Name", QString::fromStdString(s.name));
            ini.setValue("Cost", QString::fromStdString(s.costOutput));
            ini.setValue("Effect", QString::fromStdString(s.effectOutput));
        }
        ini.endArray();
    }
    ini.endArray();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the settings file " + path_.toStdString());
}

}  // namespace quorix::app
