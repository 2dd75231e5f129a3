// The engine stand-in loads the app library, runs its entry from the event loop
// with the host's arguments, reports the first content, and hands plug-in services
// to the app by name.
#include "host/posix/host_window.h"
#include "host/window_placement.h"
#include "platform/engine/graphics_choice.h"
#include "platform/engine/korvane_engine.h"
#include "platform/plugins/api/secure_store.h"
#include "platform/plugins/api/services.h"
#include "platform/plugins/api/url_launcher.h"
#include "platform/plugins/korvane_plugins.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <vector>

namespace {

// The struct only borrows its strings: it keeps the raw pointers of `library` and of the vector's
// buffer. Both must outlive the engine's use of it, and `args` must not grow in between, since a
// reallocation would leave `entrypoint_argv` dangling.
KorvaneEngineProperties project(const char* library, std::vector<const char*>& args)
{
    // Value-initialised, so each field not set below is zero or null.
    KorvaneEngineProperties p{};
    p.struct_size = sizeof(p);
    p.assets_path = "/tmp";
    p.aot_library_path = library;
    p.entrypoint_argc = static_cast<int>(args.size());
    p.entrypoint_argv = args.data();
    return p;
}

TEST(EngineTest, MissingAppLibraryFailsCreation)
{
    std::vector<const char*> args;
    auto p = project("/nonexistent/app.so", args);
    // A library that cannot be loaded shows up as a null engine, before any view exists and
    // without the event loop turning.
    EXPECT_EQ(KorvaneEngineCreate(&p), nullptr);
}

// What the app saw is read back from properties on `qApp`, which outlives a single test. The
// preload count is therefore compared with a baseline, and the arguments must still be unset when
// this test starts: no earlier test in the process may have run the entry.
TEST(EngineTest, RunsTheEntryWithArgumentsAndReportsTheFirstFrame)
{
    QTemporaryDir dir;
    const QString qml = dir.filePath("Root.qml");
    QFile f(qml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("import QtQuick\nRectangle { color: \"red\" }\n");
    // QFile buffers its writes; closing flushes them, so the app finds the whole file when it
    // reads it.
    f.close();

    // Kept in a named variable because `args` stores only its pointer; the buffer of a temporary
    // would be gone by the next statement.
    const QByteArray qmlPath = qml.toUtf8();
    std::vector<const char*> args{qmlPath.constData(), "second arg"};
    auto p = project(KORVANE_FAKE_APP, args);
    const int preloads = qApp->property("fakeAppPreloads").toInt();
    KorvaneEngineRef engine = KorvaneEngineCreate(&p);
    ASSERT_NE(engine, nullptr);
    // The app's preload ran once, before any view, with the engine's service already there.
    EXPECT_EQ(qApp->property("fakeAppPreloads").toInt(), preloads + 1);
    EXPECT_EQ(qApp->property("fakeAppPreloadAssets").toString(), QStringLiteral("/tmp"));
    EXPECT_FALSE(qApp->property("fakeAppPreloadHadView").toBool());
    KorvaneViewControllerRef controller = KorvaneViewControllerCreate(640, 480, engine);
    ASSERT_NE(controller, nullptr);
    // The view's native handle is a QWindow here. It has the size passed to the controller and
    // stays hidden, as showing it is left to the host.
    auto* window = static_cast<QWindow*>(KorvaneViewGetNativeWindow(KorvaneViewControllerGetView(controller)));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_FALSE(window->isVisible());

    bool firstFrame = false;
    // The callback takes a plain function and a user pointer, so the lambda captures nothing and
    // reaches the flag through `void*`. `firstFrame` has to stay in scope until the callback has
    // fired, which the wait below ensures.
    KorvaneEngineSetNextFrameCallback(
        engine, [](void* flag) { *static_cast<bool*>(flag) = true; }, &firstFrame);
    // The entry runs only once the loop turns, after the host registered plug-ins.
    EXPECT_FALSE(qApp->property("fakeAppArguments").isValid());
    ASSERT_TRUE(korvane::test::spinUntil([&] { return firstFrame; }));
    // The list is compared whole: no program name is put in front, and the space does not split
    // the second argument.
    EXPECT_EQ(qApp->property("fakeAppArguments").toStringList(), (QStringList{qml, "second arg"}));

    QObject* context = korvane::platform::findService(korvane::platform::kEngineService);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->property(korvane::platform::kEngineAssetsPathProperty).toString(), "/tmp");

    // Plug-ins publish their services through the registrar, for the app to find.
    korvane::host::registerNativePlugins(engine);
    EXPECT_NE(korvane::platform::service<korvane::platform::UrlLauncher>(korvane::platform::kUrlLauncherService),
              nullptr);
    EXPECT_NE(korvane::platform::service<korvane::platform::SecureStore>(korvane::platform::kSecureStoreService),
              nullptr);
    EXPECT_STREQ(KorvanePluginRegistrarGetName(KorvaneEngineGetPluginRegistrarForName(engine, "SharePlugin")),
                 "SharePlugin");

    // Destroying the controller is the only teardown here, and it also withdraws the engine's
    // service, so `context` is not used after this.
    KorvaneViewControllerDestroy(controller);
    EXPECT_EQ(korvane::platform::findService(korvane::platform::kEngineService), nullptr);
}

TEST(EngineTest, SoftwareRendererOnlyOnADisplayWithoutAGpu)
{
    using korvane::engine::drawInSoftware;
    using korvane::engine::GraphicsMachine;
    struct Case {
        const char* what;
        GraphicsMachine machine;
        bool software;
    };
    // The machine's values are the platform, whether the user named a renderer, whether Mesa is
    // told to emulate, and whether there is a GPU. On a display, a missing GPU or Mesa's flag is
    // enough for software: {"xcb", false, true, true} gives true despite the GPU. A renderer the
    // user named outweighs the missing GPU.
    const Case cases[] = {
        {"X display, GPU", {"xcb", false, false, true}, false},
        {"X display, no GPU", {"xcb", false, false, false}, true},
        {"Wayland, no GPU", {"wayland-egl", false, false, false}, true},
        {"X display, GPU, Mesa told to emulate", {"xcb", false, true, true}, true},
        {"no GPU, but the user named a renderer", {"xcb", true, false, false}, false},
        {"offscreen keeps Qt's choice", {"offscreen", false, false, false}, false},
        {"no platform known", {"", false, true, false}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawInSoftware(c.machine), c.software) << c.what;
    }
    // LIBGL_ALWAYS_SOFTWARE as Mesa reads it.
    for (const char* yes : {"1", "true", "YES", "y"}) {
        EXPECT_TRUE(korvane::engine::mesaFlagSet(yes)) << yes;
    }
    // A number other than 1 does not count as set: "2" reads as no.
    for (const char* no : {"", "0", "false", "no", "2"}) {
        EXPECT_FALSE(korvane::engine::mesaFlagSet(no)) << no;
    }
}

// The device folder is a parameter, so a temporary folder takes the place of /dev and the result
// does not depend on the machine running the test.
TEST(EngineTest, GpuDeviceNodes)
{
    struct Case {
        const char* what;
        std::vector<const char*> files;
        bool gpu;
    };
    // Nodes count by their place and name: `renderD128` or `card0` directly in `dri`, or
    // `nvidiactl` beside it. A link under `dri/by-path` does not, even with "render" in its name.
    const Case cases[] = {
        {"no dri folder", {}, false},
        {"dri folder with links only", {"dri/by-path/pci-0000:00:02.0-render"}, false},
        {"render node", {"dri/by-path/x", "dri/renderD128"}, true},
        {"card node only", {"dri/card0"}, true},
        {"NVIDIA's control device", {"nvidiactl"}, true},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that one case's nodes are not found by the next.
        QTemporaryDir dev;
        for (const char* name : c.files) {
            const QString path = dev.filePath(name);
            // Opening a file does not create its parent folders, and `dri/by-path` is two levels
            // deep.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.what;
        }
        EXPECT_EQ(korvane::engine::hasGpuDevice(dev.path().toStdString()), c.gpu) << c.what;
    }
}

TEST(HostTest, WindowStaysHiddenUntilTheFirstFrameThenOpensMaximised)
{
    QTemporaryDir dir;
    const QString qml = dir.filePath("Root.qml");
    QFile f(qml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("import QtQuick\nItem {}\n");
    f.close();

    korvane::host::EngineProject project;
    project.assetsPath = dir.path().toStdString();
    project.appLibraryPath = KORVANE_FAKE_APP;
    project.entrypointArguments = {qml.toStdString()};
    // Declared after `dir`, so it is destroyed first and the QML file outlasts the window.
    korvane::host::EngineWindow window(project);
    ASSERT_TRUE(window.openWindow("korvane", {10, 10}, {1280, 800}));
    QWindow* w = window.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "korvane");
    EXPECT_EQ(w->minimumSize(), QSize(480, 640));
    EXPECT_FALSE(w->isVisible());
    // `openWindow` has already succeeded with the window hidden; it appears only once the event
    // loop runs and the content is ready.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return w->isVisible(); }));
    // The states are a set of flags, so only the maximised bit is tested.
    EXPECT_TRUE(w->windowStates() & Qt::WindowMaximized);
}

TEST(HostTest, TheWindowFitsTheScreenItOpensOn)
{
    QTemporaryDir dir;
    const QString qml = dir.filePath("Root.qml");
    QFile f(qml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("import QtQuick\nItem {}\n");
    f.close();

    korvane::host::EngineProject project;
    project.assetsPath = dir.path().toStdString();
    project.appLibraryPath = KORVANE_FAKE_APP;
    project.entrypointArguments = {qml.toStdString()};
    korvane::host::EngineWindow window(project);
    // The test screen is smaller than the window the program asks for.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // On a larger screen nothing would be cut and the checks below would prove nothing, so the
    // test stops here instead.
    ASSERT_TRUE(work.width() < 1280 || work.height() < 800) << work.width() << "x" << work.height();
    ASSERT_TRUE(window.openWindow("korvane", {10, 10}, {1280, 800}));
    // Read before the event loop turns, while the window still has its placed geometry and is not
    // yet maximised.
    const QRect opened = window.window()->geometry();
    EXPECT_TRUE(work.contains(opened)) << opened.x() << "," << opened.y() << " " << opened.width() << "x"
                                       << opened.height();
    // Each side is limited on its own: a work area of 1024 x 900 would give 1024 x 800.
    EXPECT_EQ(opened.size(), QSize(std::min(1280, work.width()), std::min(800, work.height())));
}

TEST(HostTest, PlacementWithinTheWorkArea)
{
    using korvane::host::fitWindowToWorkArea;
    using korvane::host::WindowBox;
    struct Case {
        const char* what;
        WindowBox wanted, work, placed;
    };
    // Boxes are x, y, width, height. The size is cut to the work area first, then the box is moved
    // inside it. Past the far corner, 1500 + 800 = 2300 exceeds 1920, so x becomes 1920 - 800 =
    // 1120, and y becomes 1040 - 600 = 440. On the left screen, -1900 is raised to the area's own
    // edge, -1280, not to 0. An empty work area leaves the request as it was.
    const Case cases[] = {
        {"fits as asked", {10, 10, 1280, 800}, {0, 0, 1920, 1040}, {10, 10, 1280, 800}},
        {"a 1024 x 768 desk", {10, 10, 1280, 800}, {0, 0, 1024, 728}, {0, 0, 1024, 728}},
        {"too wide only, moved back", {10, 10, 1280, 800}, {0, 0, 1200, 900}, {0, 10, 1200, 800}},
        {"taskbar on the top and left", {10, 10, 800, 600}, {60, 40, 1860, 1040}, {60, 40, 800, 600}},
        {"past the far corner", {1500, 900, 800, 600}, {0, 0, 1920, 1040}, {1120, 440, 800, 600}},
        {"a second screen left of the first", {-1900, 10, 1280, 800}, {-1280, 0, 1280, 984},
         {-1280, 10, 1280, 800}},
        {"no screen known", {10, 10, 1280, 800}, {0, 0, 0, 0}, {10, 10, 1280, 800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitWindowToWorkArea(c.wanted, c.work), c.placed) << c.what;
    }
}

TEST(HostTest, MissingAppLibraryFailsTheWindow)
{
    korvane::host::EngineProject project = korvane::host::EngineProject::onFolder("/nonexistent/data");
    // The path is built from the folder without looking for the file, so a missing library only
    // shows when the window is opened, as a false result.
    EXPECT_EQ(project.appLibraryPath, "/nonexistent/data/app.so");
    korvane::host::EngineWindow window(project);
    EXPECT_FALSE(window.openWindow("korvane", {10, 10}, {1280, 800}));
}

}  // namespace
