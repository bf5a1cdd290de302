#pragma once
// The main window as the GUI tests make it: its program folder (so its data
// directory) and settings in a test's temporary folder, the host from the
// build, and message boxes collected instead of shown.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "controller/app/mainwindow.h"

namespace quorix::testing {

inline std::unique_ptr<app::MainWindow> makeTestWindow(const QTemporaryDir& folder, QStringList& boxes) {
    app::MainWindowOptions options;
    options.programDir = folder.path();
    options.settingsPath = folder.filePath("quorix.ini");
    options.hostProgram = QStringLiteral(QUORIX_TEST_BIN_DIR "/quorix-host");
    auto w = std::make_unique<app::MainWindow>(options);
    w->setBoxHandler([&boxes](app::MainWindow::Box, const QString& text) { boxes << text; });
    return w;
}

}  // namespace quorix::testing
