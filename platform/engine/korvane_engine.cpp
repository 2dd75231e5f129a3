// The engine over Qt: one application object per process, the app library loaded
// with QLibrary, its entry point run from the event loop, and a QQuickView as the
// view it draws into. On Linux the host deals in Qt's own screens and windows; on
// Windows in monitor and window handles, and the host runs the message loop.
#include "platform/engine/korvane_engine.h"

#include "platform/engine/malloc_setup.h"
#include "platform/engine/regex_setup.h"
#include "platform/engine/startup_trace.h"
#include "platform/plugins/api/services.h"

#ifdef _WIN32
#include <windows.h>
#include <shellscalingapi.h>
#include <QGuiApplication>
#include "platform/engine/icu_data.h"
#else
#include "platform/engine/graphics_choice.h"
#include <QApplication>
#include <QSGRendererInterface>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibrary>
#include <QPointer>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using AppEntry = void (*)(int, const char* const*);

struct KorvanePluginRegistrar {
    KorvaneEngine* engine = nullptr;
    std::string name;
};

struct KorvaneEngine {
    QString assetsPath;
    std::vector<std::string> arguments;
    std::unique_ptr<QLibrary> library;
    AppEntry entry = nullptr;
    QPointer<QObject> context;
    std::map<std::string, std::unique_ptr<KorvanePluginRegistrar>> registrars;
    QPointer<QQuickView> view;
    bool hasContent = false;
    bool entryScheduled = false;
    KorvaneFrameCallback frameCallback = nullptr;
    void* frameCallbackData = nullptr;

    void fireFrameCallback()
    {
        if (!frameCallback) {
            return;
        }
        auto cb = frameCallback;
        void* data = frameCallbackData;
        frameCallback = nullptr;
        frameCallbackData = nullptr;
        cb(data);
    }
};

struct KorvaneView {
#ifdef _WIN32
    // The view's native window is made a child of this hidden window until the host
    // takes it into its own.
    HWND parking = nullptr;
    std::unique_ptr<QWindow> parkingWindow;
#endif
    std::unique_ptr<QQuickView> window;

#ifdef _WIN32
    ~KorvaneView()
    {
        // The view before the window that stands for its first parent; a foreign
        // window's handle is left to its owner.
        window.reset();
        parkingWindow.reset();
        if (parking) {
            DestroyWindow(parking);
        }
    }
#endif
};

struct KorvaneViewController {
    KorvaneEngine* engine = nullptr;
    KorvaneView view;
};

namespace {

// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char g_arg0[] = "korvane";
char* g_argv[] = {g_arg0, nullptr};

// The folder of the running program; relative project paths hang off it. Asked before
// the application object exists.
QString programFolder()
{
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) {
            return QDir::currentPath();
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return QFileInfo(QString::fromStdWString(path)).absolutePath();
#else
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    return target.isEmpty() ? QDir::currentPath() : QFileInfo(target).absolutePath();
#endif
}

QString resolve(const char* path)
{
    if (!path || !*path) {
        return {};
    }
    const QString p = QString::fromUtf8(path);
    return QFileInfo(p).isAbsolute() ? p : QDir(programFolder()).absoluteFilePath(p);
}

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
#ifdef _WIN32
        // The file dialogs are the system's own there: no widgets.
        new QGuiApplication(g_argc, g_argv);
#else
        // A QApplication, not a QGuiApplication: the file dialog needs widgets.
        new QApplication(g_argc, g_argv);
#endif
    }
}

// ICU's data comes with the program on Windows, so zones and formats do not depend on
// the PC; elsewhere ICU reads the system's.
bool loadIcuData(const QString& path)
{
#ifdef _WIN32
    return korvane::engine::loadIcuData(path);
#else
    Q_UNUSED(path);
    return true;
#endif
}

#ifndef _WIN32
// Before the view is made: Qt Quick takes the renderer set here for the windows made after.
void chooseRenderer()
{
    korvane::engine::GraphicsMachine machine;
    machine.platform = QGuiApplication::platformName().toStdString();
    machine.rendererNamed =
        !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    machine.softwareGlAsked = korvane::engine::mesaFlagSet(qgetenv("LIBGL_ALWAYS_SOFTWARE").toStdString());
    machine.gpuDevice = korvane::engine::hasGpuDevice("/dev");
    if (korvane::engine::drawInSoftware(machine)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}
#endif

#ifdef _WIN32
extern "C" IMAGE_DOS_HEADER __ImageBase;

// The view's native window is made a child window from the start, parked in a hidden
// window of its own: the host then only moves it into its window (a top-level window
// given a parent afterwards keeps the frame and coordinates of a top-level one).
bool parkView(KorvaneView& view, int width, int height)
{
    static const wchar_t kParkingClass[] = L"KORVANE_ENGINE_PARKING";
    const auto module = reinterpret_cast<HINSTANCE>(&__ImageBase);
    WNDCLASSW windowClass{};
    if (!GetClassInfoW(module, kParkingClass, &windowClass)) {
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = module;
        windowClass.lpszClassName = kParkingClass;
        if (!RegisterClassW(&windowClass)) {
            return false;
        }
    }
    view.parking = CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width, height,
                                   nullptr, nullptr, module, nullptr);
    if (!view.parking) {
        return false;
    }
    view.parkingWindow.reset(QWindow::fromWinId(reinterpret_cast<WId>(view.parking)));
    if (!view.parkingWindow) {
        return false;
    }
    view.window->setParent(view.parkingWindow.get());
    view.window->setPosition(0, 0);
    // Visible as a child: it shows with the host's window.
    view.window->show();
    return view.window->winId() != 0;
}
#endif

// The app ends with the engine's service object, which it watches: what it holds (the
// database's worker thread among them) must end while the process still runs it. At exit
// Windows has stopped every other thread before the app library's statics go.
void endApp(KorvaneEngine& engine)
{
    if (!engine.context) {
        return;
    }
    korvane::platform::unregisterService(korvane::platform::kEngineService);
    delete engine.context.data();
}

}  // namespace

extern "C" {

KorvaneEngineRef KorvaneEngineCreate(const KorvaneEngineProperties* project)
{
    if (!project || project->struct_size < sizeof(KorvaneEngineProperties)) {
        return nullptr;
    }
    if (!loadIcuData(resolve(project->icu_data_path))) {
        return nullptr;
    }
    korvane::engine::useRegexInterpreter();
    korvane::engine::limitMallocArenas();
    ensureApplication();
    korvane::trace::mark("application_created");

    auto engine = std::make_unique<KorvaneEngine>();
    engine->assetsPath = resolve(project->assets_path);
    for (int i = 0; i < project->entrypoint_argc; ++i) {
        engine->arguments.emplace_back(project->entrypoint_argv[i] ? project->entrypoint_argv[i] : "");
    }

    const QString libraryPath = resolve(project->aot_library_path);
    engine->library = std::make_unique<QLibrary>(libraryPath);
    // The app library is loaded once per process; unloading it under live QML
    // types is not safe.
    engine->library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!engine->library->load()) {
        std::fprintf(stderr, "korvane: cannot load %s: %s\n", qPrintable(libraryPath),
                     qPrintable(engine->library->errorString()));
        return nullptr;
    }
    korvane::trace::mark("app_library_loaded");
    engine->entry = reinterpret_cast<AppEntry>(engine->library->resolve(KORVANE_APP_ENTRY_SYMBOL));
    if (!engine->entry) {
        std::fprintf(stderr, "korvane: %s has no entry point\n", qPrintable(libraryPath));
        return nullptr;
    }

    auto* context = new QObject;
    QStringList args;
    for (const auto& a : engine->arguments) {
        args << QString::fromStdString(a);
    }
    context->setProperty(korvane::platform::kEngineAssetsPathProperty, engine->assetsPath);
    context->setProperty(korvane::platform::kEngineArgumentsProperty, args);
    korvane::platform::registerService(korvane::platform::kEngineService, context);
    engine->context = context;
    // Making the view loads the GL driver, which takes a while: the app's own threads may
    // start their work meanwhile.
    if (auto preload = reinterpret_cast<void (*)()>(engine->library->resolve(KORVANE_APP_PRELOAD_SYMBOL))) {
        preload();
    }
    return engine.release();
}

void KorvaneEngineDestroy(KorvaneEngineRef engine)
{
    if (!engine) {
        return;
    }
    endApp(*engine);
    delete engine;
}

KorvaneViewControllerRef KorvaneViewControllerCreate(int width, int height, KorvaneEngineRef engine)
{
    if (!engine || width <= 0 || height <= 0) {
        KorvaneEngineDestroy(engine);
        return nullptr;
    }
    auto controller = std::make_unique<KorvaneViewController>();
    controller->engine = engine;
#ifndef _WIN32
    chooseRenderer();
#endif
    controller->view.window = std::make_unique<QQuickView>();
    QQuickView* view = controller->view.window.get();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(width, height);
    view->setColor(QColor(0x16, 0x16, 0x16));
#ifdef _WIN32
    if (!parkView(controller->view, width, height)) {
        controller->engine = nullptr;
        controller.reset();
        KorvaneEngineDestroy(engine);
        return nullptr;
    }
#endif
    engine->view = view;
    if (engine->context) {
        engine->context->setProperty(korvane::platform::kEngineViewProperty, QVariant::fromValue<QObject*>(view));
    }

    // The first content the app hands to the view counts as its first frame: a
    // hidden Qt Quick window does not render, so the window is shown on that.
    QObject::connect(view, &QQuickView::statusChanged, view, [engine](QQuickView::Status status) {
        if (status == QQuickView::Ready && !engine->hasContent) {
            engine->hasContent = true;
            QTimer::singleShot(0, engine->view, [engine] { engine->fireFrameCallback(); });
        }
    });

    if (!engine->entryScheduled) {
        engine->entryScheduled = true;
        QTimer::singleShot(0, view, [engine] {
            std::vector<const char*> argv;
            for (const auto& a : engine->arguments) {
                argv.push_back(a.c_str());
            }
            argv.push_back(nullptr);
            engine->entry(static_cast<int>(engine->arguments.size()), argv.data());
        });
    }
    return controller.release();
}

void KorvaneViewControllerDestroy(KorvaneViewControllerRef controller)
{
    if (!controller) {
        return;
    }
    if (controller->engine && controller->engine->context) {
        controller->engine->context->setProperty(korvane::platform::kEngineViewProperty,
                                                 QVariant::fromValue<QObject*>(nullptr));
    }
    // The view first, so its QML lets go of the app; then the app, with the engine.
    controller->view.window.reset();
    KorvaneEngineDestroy(controller->engine);
    delete controller;
}

KorvaneEngineRef KorvaneViewControllerGetEngine(KorvaneViewControllerRef controller)
{
    return controller ? controller->engine : nullptr;
}

KorvaneViewRef KorvaneViewControllerGetView(KorvaneViewControllerRef controller)
{
    return controller && controller->view.window ? &controller->view : nullptr;
}

void KorvaneViewControllerForceRedraw(KorvaneViewControllerRef controller)
{
    if (controller && controller->view.window) {
        controller->view.window->update();
    }
}

bool KorvaneViewControllerHandleTopLevelWindowEvent(KorvaneViewControllerRef controller, void* event, intptr_t* result)
{
    // Qt delivers input to the view itself (on Windows through the view's own window
    // procedure); the engine takes no top-level events.
    Q_UNUSED(controller);
    Q_UNUSED(event);
    Q_UNUSED(result);
    return false;
}

void* KorvaneViewGetNativeWindow(KorvaneViewRef view)
{
#ifdef _WIN32
    return view && view->window ? reinterpret_cast<void*>(view->window->winId()) : nullptr;
#else
    return view ? static_cast<QWindow*>(view->window.get()) : nullptr;
#endif
}

void KorvaneEngineReloadSystemFonts(KorvaneEngineRef engine)
{
    Q_UNUSED(engine);
    // Qt follows fontconfig's changes itself; re-render so new fonts show.
    if (engine && engine->view) {
        engine->view->update();
    }
}

void KorvaneEngineSetNextFrameCallback(KorvaneEngineRef engine, KorvaneFrameCallback callback, void* user_data)
{
    if (!engine) {
        return;
    }
    engine->frameCallback = callback;
    engine->frameCallbackData = user_data;
    if (engine->hasContent && engine->view) {
        QTimer::singleShot(0, engine->view, [engine] { engine->fireFrameCallback(); });
    }
}

unsigned KorvaneDesktopGetDpiForMonitor(void* monitor)
{
#ifdef _WIN32
    // Asked by the host before the application object exists.
    auto handle = static_cast<HMONITOR>(monitor);
    if (!handle) {
        handle = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!handle || FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) {
        return 96;
    }
    return dpiX;
#else
    auto* screen = static_cast<QScreen*>(monitor);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return 96;
    }
    return static_cast<unsigned>(screen->logicalDotsPerInch() * screen->devicePixelRatio() + 0.5);
#endif
}

void KorvaneDesktopResyncOutputStreams(void)
{
    // Qt writes through the C runtime's streams, which already follow the process's.
}

KorvanePluginRegistrarRef KorvaneEngineGetPluginRegistrarForName(KorvaneEngineRef engine, const char* plugin_name)
{
    if (!engine || !plugin_name) {
        return nullptr;
    }
    auto& slot = engine->registrars[plugin_name];
    if (!slot) {
        slot = std::make_unique<KorvanePluginRegistrar>();
        slot->engine = engine;
        slot->name = plugin_name;
    }
    return slot.get();
}

void KorvanePluginRegistrarAddService(KorvanePluginRegistrarRef registrar, const char* service_name, void* service)
{
    if (!registrar || !service_name || !service) {
        return;
    }
    korvane::platform::registerService(QString::fromUtf8(service_name), static_cast<QObject*>(service));
}

const char* KorvanePluginRegistrarGetName(KorvanePluginRegistrarRef registrar)
{
    return registrar ? registrar->name.c_str() : nullptr;
}

int KorvaneEngineRunLoop(KorvaneEngineRef engine)
{
    Q_UNUSED(engine);
    if (!QCoreApplication::instance()) {
        return 1;
    }
    return QCoreApplication::exec();
}

}  // extern "C"
