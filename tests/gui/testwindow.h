#pragma once
// How the GUI tests run, and the main window as they make it: its program
// folder (so its data directory) and settings in a test's temporary folder,
// the host from the build, and message boxes collected instead of shown.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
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

// Runs the test object of type `Test` with private folders for everything the
// programs keep, so that tests never touch a user's files and can run side
// by side, and one seed for every run.
template <class Test>
int runGuiTest(int argc, char** argv) {
    QTemporaryDir runtime, documents, config;
    qputenv("QUORIX_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("QUORIX_DOCUMENTS", documents.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("QUORIX_SEED", "12345");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace quorix::testing
