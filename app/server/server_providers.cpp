#include "app/server/server_providers.h"

#include "app/server/keychain_secure_store.h"
#include "app/settings/core/update_providers.h"
#include "app/sync/core/sync_providers.h"

#include <QLoggingCategory>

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
    "secureStoreProvider", [](frame::ProviderContainer&) {
        return std::make_unique<KeychainSecureStore>(KeychainSecureStore::profileServiceName());
    }};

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
