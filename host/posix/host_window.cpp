/*
 * Opens the program's top-level window, starts the engine in it and passes the window's events on
 * to the engine. openWindow stores the title and box, then calls the onWindowCreated hook, where
 * EngineWindow creates the engine, its view controller and the plug-ins and attaches the view as
 * the window. The window stays hidden until the engine's next-frame callback shows it maximised.
 * Events arrive through an event filter and reach the engine before the base class. Closing runs
 * the hooks in reverse: the controller is destroyed first, then the window pointer is cleared.
 */
#include "host/posix/host_window.h"

#include "host/window_placement.h"
#include "platform/engine/startup_trace.h"
#include "platform/plugins/korvane_plugins.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace korvane::host {

// Joins plain strings, so the folder comes without a trailing slash: "/opt/app" gives
// "/opt/app/icudtl.dat". The entrypoint arguments stay empty for the caller to fill.
EngineProject EngineProject::onFolder(const std::string& folder)
{
    EngineProject p;
    p.assetsPath = folder + "/app_assets";
    p.icuDataPath = folder + "/icudtl.dat";
    p.appLibraryPath = folder + "/app.so";
    return p;
}

HostWindow::HostWindow() = default;

// By now a derived part is already gone, so the virtual call inside closeWindow reaches only this
// class's empty hook. A derived class that holds resources must call closeWindow in its own
// destructor.
HostWindow::~HostWindow()
{
    closeWindow();
}

// Closes a window that is still open first. The three fields are set before the hook runs because
// the hook reads them for the view's size, title and place.
bool HostWindow::openWindow(const QString& title, QPoint origin, QSize size)
{
    closeWindow();
    title_ = title;
    origin_ = origin;
    size_ = size;
    return onWindowCreated();
}

void HostWindow::closeWindow()
{
    onWindowDestroyed();
    window_.clear();
}

// False has two meanings: the window was hidden until now, or there is no window at all.
bool HostWindow::showMaximized()
{
    if (!window_) {
        return false;
    }
    const bool wasVisible = window_->isVisible();
    window_->showMaximized();
    return wasVisible;
}

// A saved origin may lie on a screen that is no longer connected, hence the primary screen as a
// second choice. With no screen at all the work area is an empty rectangle.
QRect HostWindow::placedGeometry(QPoint origin, QSize size)
{
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    const WindowBox box = fitWindowToWorkArea({origin.x(), origin.y(), size.width(), size.height()},
                                              {work.x(), work.y(), work.width(), work.height()});
    return {box.x, box.y, box.width, box.height};
}

// window_ is a QPointer and does not own the view. It is set before the filter is installed,
// because eventFilter compares the watched object with it.
void HostWindow::attachChildView(QWindow* view)
{
    window_ = view;
    view->setTitle(title_);
    view->setMinimumSize(minimumSize());
    view->setGeometry(placedGeometry(origin_, size_));
    view->installEventFilter(this);
}

bool HostWindow::handleEvent(QEvent* event)
{
    if (event->type() == QEvent::Close && quitWhenClosed_) {
        // Quit after the close has been delivered, so the window goes first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
    // Not consumed, so the close itself still goes ahead.
    return false;
}

// handleEvent is virtual, so an EngineWindow offers the event to its engine first. Returning true
// keeps the event from reaching the window.
bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && handleEvent(event)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

EngineWindow::EngineWindow(EngineProject project) : project_(std::move(project)) {}

// Called here while the override of onWindowDestroyed can still be reached; from the base
// destructor the controller would not be destroyed.
EngineWindow::~EngineWindow()
{
    closeWindow();
}

bool EngineWindow::onWindowCreated()
{
    if (!HostWindow::onWindowCreated()) {
        return false;
    }
    std::vector<const char*> argv;
    // These pointers lead into the strings of project_, so the arguments must not change while
    // they are in use. The count is passed separately, as the array has no closing null.
    for (const auto& a : project_.entrypointArguments) {
        argv.push_back(a.c_str());
    }
    KorvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = project_.assetsPath.c_str();
    properties.icu_data_path = project_.icuDataPath.c_str();
    properties.aot_library_path = project_.appLibraryPath.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.data();

    KorvaneEngineRef engine = KorvaneEngineCreate(&properties);
    if (!engine) {
        return false;
    }
    trace::mark("engine_created");
    if (controller_) {
        KorvaneViewControllerDestroy(controller_);
    }
    controller_ = KorvaneViewControllerCreate(size_.width(), size_.height(), engine);
    // A controller without an engine or view stays in controller_ after the failure, and
    // closeWindow destroys it.
    if (!controller_ || !KorvaneViewControllerGetEngine(controller_) || !KorvaneViewControllerGetView(controller_)) {
        return false;
    }
    trace::mark("view_created");
    registerNativePlugins(KorvaneViewControllerGetEngine(controller_));
    trace::mark("plugins_registered");
    attachChildView(static_cast<QWindow*>(KorvaneViewGetNativeWindow(KorvaneViewControllerGetView(controller_))));
    // The callback is a plain function pointer, so the lambda captures nothing and gets this
    // window through the user pointer.
    KorvaneEngineSetNextFrameCallback(
        KorvaneViewControllerGetEngine(controller_),
        [](void* self) {
            trace::mark("root_view_loaded");
            static_cast<EngineWindow*>(self)->showMaximized();
        },
        this);
    // Asks for a frame while the window is still hidden, since the callback that shows it waits
    // for one.
    KorvaneViewControllerForceRedraw(controller_);
    return true;
}

// Setting the pointer to null makes a second close harmless and tells handleEvent that there is no
// engine to ask.
void EngineWindow::onWindowDestroyed()
{
    if (controller_) {
        KorvaneViewControllerDestroy(controller_);
        controller_ = nullptr;
    }
}

// An event the engine consumes ends here, so neither the font reload nor the base class's quit on
// close sees it.
bool EngineWindow::handleEvent(QEvent* event)
{
    if (controller_) {
        intptr_t result = 0;
        if (KorvaneViewControllerHandleTopLevelWindowEvent(controller_, event, &result)) {
            return true;
        }
        if (event->type() == QEvent::ApplicationFontChange) {
            KorvaneEngineReloadSystemFonts(KorvaneViewControllerGetEngine(controller_));
        }
    }
    return HostWindow::handleEvent(event);
}

void registerNativePlugins(KorvaneEngineRef engine)
{
    // The same order as the Windows program (which also registers the cloud
    // services core fourth; it has no counterpart here).
    AudioPlayerPluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_AUDIO_PLAYER_PLUGIN));
    ConnectivityPluginRegisterWithRegistrar(
        KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_CONNECTIVITY_PLUGIN));
    FileSelectorPluginRegisterWithRegistrar(
        KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_FILE_SELECTOR_PLUGIN));
    SecureStorePluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_SECURE_STORE_PLUGIN));
    SharePluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_SHARE_PLUGIN));
    UrlLauncherPluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_URL_LAUNCHER_PLUGIN));
}

}  // namespace korvane::host
