#include "app/root/service_bindings.h"

#include "app/frame/frame_providers.h"
#include "app/members/photos/photo_uploader.h"
#include "app/server/server_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "app/server/session/session_providers.h"
#include "platform/plugins/api/connectivity.h"
#include "platform/plugins/api/secure_store.h"
#include "platform/plugins/api/services.h"

#include <QPointer>

namespace korvane::root {

using namespace frame;

namespace {

// Push messaging reports itself unsupported on the desktop.
class DormantPushService final : public PushMessagingService
{
public:
    void openPushMessage(const PushMessage&) override {}
};

// The secure store that the host's plug-in published; the application object owns
// it, so the container holds this forwarder instead.
class PluginSecureStore final : public server::SecureStore
{
public:
    explicit PluginSecureStore(QObject* service) : service_(service) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await store().read(key); }
    QCoro::Task<> write(QString key, QString value) override { co_await store().write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await store().remove(key); }

private:
    server::SecureStore& store()
    {
        auto* s = qobject_cast<server::SecureStore*>(service_.data());
        if (!s) {
            throw std::runtime_error("the secure store plug-in is gone");
        }
        return *s;
    }
    QPointer<QObject> service_;
};

}  // namespace

std::vector<ProviderOverride> appServiceBindings()
{
    std::vector<ProviderOverride> bindings;
    if (QObject* store = platform::findService(platform::kSecureStoreService);
        store && qobject_cast<server::SecureStore*>(store)) {
        bindings.push_back(overrideWith(server::secureStoreProvider, [store](ProviderContainer&) {
            return std::unique_ptr<server::SecureStore>(std::make_unique<PluginSecureStore>(store));
        }));
    }
    for (auto& b : std::vector<ProviderOverride>{
        overrideWith(pushMessagingServiceProvider,
                     [](ProviderContainer&) -> std::unique_ptr<PushMessagingService> {
                         return std::make_unique<DormantPushService>();
                     }),
         }) {
        bindings.push_back(std::move(b));
    }
    for (auto& b : session::sessionBindings()) {
        bindings.push_back(std::move(b));
    }
    if (auto* connectivity = platform::service<platform::Connectivity>(QString::fromLatin1(platform::kConnectivityService))) {
        bindings.push_back(overrideWith(sync::onlineProvider, [connectivity](ProviderContainer&) {
            auto online = std::make_unique<sync::OnlineNotifier>();
            online->setState(connectivity->isOnline());
            sync::OnlineNotifier* n = online.get();
            connectivity->listen(n, [n](bool on) { n->setState(on); });
            return online;
        }));
    }
    for (auto& b : sync::syncBindings()) {
        bindings.push_back(std::move(b));
    }
    // After a good sync pass: queued member photos go up and server photos come down.
    bindings.push_back(overrideWith(sync::photoPassProvider, [](ProviderContainer& c) {
        return std::make_unique<sync::AfterSyncWork>([&c]() -> QCoro::Task<> {
            co_await c.read(members::photos::photoUploaderProvider).run();
        });
    }));
    return bindings;
}

}  // namespace korvane::root
