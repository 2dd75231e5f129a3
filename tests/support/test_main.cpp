// GoogleTest entry point with a Qt application, so tests can run event loops
// and await coroutines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include "platform/engine/icu_data.h"
#include "platform/engine/regex_setup.h"
#endif

#if defined(KORVANE_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(KORVANE_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Test discovery runs the programs outside ctest's environment; without a display a
    // GUI application would abort.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Outside the engine the app reads its assets (fonts, icons, licences) from the source tree.
    if (qEnvironmentVariableIsEmpty("KORVANE_SOURCE_DIR")) {
        qputenv("KORVANE_SOURCE_DIR", KORVANE_TEST_SOURCE_TREE);
    }
    // Qt warns in every test of a session without a runtime folder; such sessions get a
    // private one (0700, as Qt requires) in the build tree.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStringLiteral(KORVANE_TEST_RUNTIME_DIR);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
#ifdef _WIN32
    // As the program does: zones and formats from the ICU data it carries, not the PC's;
    // Qt's plug-ins from the program's folder.
    if (!korvane::engine::loadIcuData(QStringLiteral(KORVANE_TEST_ICU_DATA))) {
        return 1;
    }
    korvane::engine::useRegexInterpreter();
    QCoreApplication::addLibraryPath(QStringLiteral(KORVANE_TEST_BUNDLE));
    // Views are drawn by Qt Quick's software renderer: Wine has no Direct3D 11 it can use.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
