#pragma once
// The controller's settings in an ini file (QSettings, ini format): the
// user's config folder + "/Quorix/quorix.ini" ($XDG_CONFIG_HOME, else
// ~/.config). Keys are the names of the controls that show them.
#include <QString>
#include <optional>

#include "controller/app/viewsettings.h"
#include "controller/core/cechoices.h"
#include "controller/core/controlsettings.h"

namespace quorix::app {

class SettingsStore {
public:
    // `path` empty: the user's file.
    explicit SettingsStore(QString path = {});

    const QString& path() const { return path_; }
    // Values missing from the file, or out of their ranges, keep the
    // defaults the structures start with.
    void load(controller::ControllerSettings& settings, ViewSettings& view) const;
    // Throws std::runtime_error when the file cannot be written.
    void save(const controller::ControllerSettings& settings, const ViewSettings& view) const;

    // The cost-effectiveness choices remembered for a workbook (its file,
    // or its name when the file is not known); none when it has none
    // (settingsstore_ce.cpp). Saving throws std::runtime_error when the file
    // cannot be written.
    std::optional<controller::CeChoices> loadCostEffectiveness(const QString& workbook) const;
    void saveCostEffectiveness(const QString& workbook, const controller::CeChoices& choices) const;

private:
    QString path_;
};

}  // namespace quorix::app
