#include "app/server/server_providers.h"

#include "app/settings/core/update_providers.h"
#include "app/sync/core/sync_providers.h"
#include "platform/plugins/api/services.h"

#include <QLoggingCategory>

#include <coroutine>
#include <memory>
#include <stdexcept>

namespace korvane::server {

namespace {
Q_LOGGING_CATEGORY(lcServer, "korvane.server")

// Runs a callback's task to its end; a failure is logged, never thrown at the caller.
QCoro::Task<> runDetached(std::function<QCoro::Task<>()> job, const char* what)
{
    try {
        co_await job();
    } catch (const std::exception& e) {
        qCWarning(lcServer) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcServer) << what << "failed";
    }
}

// Suspends for good: the frame stays parked instead of resuming callers whose
// owners are gone.
struct Parked {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// The secure store of the host's plug-in, looked up at every call. The application
// object owns the plug-in's store and it answers late (the Secret Service over D-Bus):
// when this forwarder was destroyed meanwhile, its callers (token store, HTTP
// interceptor, sync pass) were torn down with the container, so they are never resumed.
class PluginSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const std::weak_ptr<void> alive = alive_;
        std::optional<QString> value = co_await store().read(key);
        if (alive.expired()) co_await Parked{};
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        const std::weak_ptr<void> alive = alive_;
        co_await store().write(key, value);
        if (alive.expired()) co_await Parked{};
    }
    QCoro::Task<> remove(QString key) override
    {
        const std::weak_ptr<void> alive = alive_;
        co_await store().remove(key);
        if (alive.expired()) co_await Parked{};
    }

private:
    // Without a plug-in (a host that registered none) every call fails like a store
    // that cannot be reached.
    static SecureStore& store()
    {
        auto* s = platform::service<SecureStore>(QString::fromLatin1(platform::kSecureStoreService));
        if (!s) throw std::runtime_error("secure store unavailable: no secure-store plug-in is registered");
        return *s;
    }
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
}  // namespace

QCoro::Task<> SecureBackedTokenStore::writeStored(const QString& token)
{
    co_await m_store.write(token);
}

QCoro::Task<> SecureBackedTokenStore::eraseStored()
{
    co_await m_store.remove();
}

const frame::Provider<SecureStore> secureStoreProvider{
    "secureStoreProvider",
    [](frame::ProviderContainer&) -> std::unique_ptr<SecureStore> { return std::make_unique<PluginSecureStore>(); }};

const frame::Provider<SecureTokenStore> secureTokenStoreProvider{
    "secureTokenStoreProvider",
    [](frame::ProviderContainer& c) { return std::make_unique<SecureTokenStore>(c.read(secureStoreProvider)); }};

const frame::Provider<ApiClient> apiClientProvider{
    "apiClientProvider", [](frame::ProviderContainer& c) -> std::unique_ptr<ApiClient> {
        const settings::DeploymentSettings& deployment = c.read(settings::deploymentSettingsProvider);
        if (!deployment.problem.isEmpty()) qCWarning(lcServer) << deployment.problem;
        sync::DeviceIdentity& identity = c.read(sync::deviceIdentityProvider);
        SecureTokenStore& tokens = c.read(secureTokenStoreProvider);
        frame::LocaleNotifier& locale = c.read(frame::localeProvider);
        frame::ProviderContainer* container = &c;

        ApiClientConfig config;
        config.http.baseUrl = deployment.apiBaseUrl;
        config.deviceId = [&identity] { return identity.deviceId(); };
        config.appVersion = identity.appVersion();
        config.languageCode = [&locale] { return locale.state(); };
        config.token = [&tokens] { return tokens.read(); };
        // The callback is looked up when a 401 arrives, so a later binding applies.
        config.onUnauthorized = [container] {
            runDetached([container] { return container->read(frame::onUnauthorizedProvider)(); }, "sign-out");
        };
        config.onAppVersionHeaders = [container](QString latest, QString min) {
            runDetached(
                [container, latest, min] {
                    return container->read(settings::updateInfoProvider).applyVersionHeaders(latest, min);
                },
                "app-update headers");
        };
        return std::make_unique<HttpApiClient>(std::move(config));
    }};

std::vector<frame::ProviderOverride> serverBindings()
{
    return {frame::overrideWith(frame::tokenStoreProvider, [](frame::ProviderContainer& c) {
        return std::make_unique<SecureBackedTokenStore>(c.read(secureTokenStoreProvider));
    })};
}

}  // namespace korvane::server
