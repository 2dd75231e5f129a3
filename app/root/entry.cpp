// The app library's entry point: the start-up steps, then the root view in the
// view the engine gives.
#include "app/root/app_startup.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "platform/plugins/api/services.h"

#include <QCoreApplication>
#include <QQuickView>
#include <QtDebug>

namespace {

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
            QCoreApplication::exit(1);
            return;
        }
        // Lives until the process ends.
        static std::unique_ptr<korvane::root::RunningApp> app;
        app = korvane::root::showAppRoot(*view, std::move(container));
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
        QCoreApplication::exit(1);
    }
}

}  // namespace

// Arguments are accepted and ignored.
extern "C" __attribute__((visibility("default"))) void korvane_app_main(int argc, const char* const* argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    start();
}
