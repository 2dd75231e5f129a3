// The app library's entry point: the start-up steps, then the root view in the
// view the engine gives.
#include "app/frame/frame_providers.h"
#include "app/frame/views/theme.h"
#include "app/root/app_startup.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "platform/engine/startup_trace.h"
#include "platform/plugins/api/services.h"

#include <QCoreApplication>
#include <QQuickView>
#include <QtDebug>

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#define KORVANE_APP_EXPORT __declspec(dllexport)
#else
#define KORVANE_APP_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Start-up cannot go on: the process ends with 1. On Windows the host runs the message
// loop itself, which QCoreApplication::exit cannot end.
void endWithFailure()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 1);
#endif
    QCoreApplication::exit(1);
}

// The start-up trace's steps that only the app sees: its first frame on screen once the
// window shows, and the end of the start-up work.
void traceFirstFrameAndBootstrap(QQuickView& view, korvane::frame::ProviderContainer& container)
{
    if (!korvane::trace::enabled()) {
        return;
    }
    static std::atomic<bool> shown = false;
    static std::atomic<bool> presented = false;
    QObject::connect(&view, &QWindow::visibleChanged, &view, [](bool visible) { shown = shown || visible; });
    QObject::connect(
        &view, &QQuickWindow::sceneGraphInitialized, &view, [] { korvane::trace::mark("scene_graph_initialized"); },
        Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::afterRendering, &view,
        [] {
            static std::atomic<bool> rendered = false;
            if (shown && !rendered.exchange(true)) {
                korvane::trace::mark("first_frame_rendered");
            }
        },
        Qt::DirectConnection);
    // Swapped on the render thread: counted there, without waiting for the UI thread.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [] {
            if (shown && !presented.exchange(true)) {
                korvane::trace::mark("first_frame_presented");
            }
        },
        Qt::DirectConnection);
    auto& bootstrap = container.read(korvane::frame::bootstrapDoneProvider);
    auto& session = container.read(korvane::frame::sessionProvider);
    QObject::connect(&bootstrap, &korvane::frame::Notifier::changed, &view, [&bootstrap, &session] {
        static bool done = false;
        if (bootstrap.state() && !done) {
            done = true;
            korvane::trace::mark("bootstrap_done");
            // Whether the start-up work ran for a restored session or ended at the sign-in.
            if (session.current()) {
                korvane::trace::mark("signed_in");
            }
        }
    });
}

class EngineStartup final : public korvane::root::StartupSteps {
public:
    std::vector<korvane::frame::ProviderOverride> serviceBindings() override
    {
        return korvane::root::appServiceBindings();
    }

    void runApp(std::unique_ptr<korvane::frame::ProviderContainer> container) override
    {
        QObject* engine = korvane::platform::findService(korvane::platform::kEngineService);
        auto* view =
            engine
                ? qobject_cast<QQuickView*>(engine->property(korvane::platform::kEngineViewProperty).value<QObject*>())
                : nullptr;
        if (!view) {
            qCritical("korvane: the engine gave no view");
            endWithFailure();
            return;
        }
        // Lives until the process ends.
        static std::unique_ptr<korvane::root::RunningApp> app;
        korvane::trace::mark("container_ready");
        app = korvane::root::showAppRoot(*view, std::move(container));
        korvane::trace::mark("root_view_built");
        traceFirstFrameAndBootstrap(*view, *app->container);
        // The app ends with the engine (after the view), not with this library's statics: on
        // Windows the process has stopped the database's worker thread by then, and joining
        // it hung.
        QObject::connect(engine, &QObject::destroyed, [] { app.reset(); });
    }
};

QCoro::Task<> start()
{
    static EngineStartup steps;
    try {
        co_await korvane::root::runMain(steps);
    } catch (const std::exception& e) {
        // Start-up has no handling of its own: say why and end.
        qCritical("korvane: start-up failed: %s", e.what());
        endWithFailure();
    }
}

}  // namespace

// Before the view exists: the fonts' files are registered on another thread meanwhile.
extern "C" KORVANE_APP_EXPORT void korvane_app_preload()
{
    korvane::frame::preloadAppFonts(korvane::root::assetsRoot());
}

// Arguments are accepted and ignored.
extern "C" KORVANE_APP_EXPORT void korvane_app_main(int argc, const char* const* argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    korvane::trace::mark("app_entry");
    start();
}
