/*
 * Wires the sync engine into the provider container and decides what follows a pass. The engine
 * reports through callbacks into two notifiers, and the offline flag is computed from the last
 * error together with the connection state. The scheduler's callback runs a sync and then the
 * after-sync work, while a full re-sync asked for through the frame goes straight to the engine
 * and skips that work. The overrides built at the end take effect only in a container that is
 * given them.
 */
#include "app/sync/engine/sync_bindings.h"

#include "app/server/server_providers.h"
#include "app/sync/core/sync_providers.h"

#include <QLoggingCategory>
#include <QPointer>

namespace korvane::sync {

Q_LOGGING_CATEGORY(lcSyncHook, "korvane.sync.after")

const frame::Provider<LastSyncErrorNotifier> lastSyncErrorProvider{
    "lastSyncErrorProvider", [](frame::ProviderContainer&) { return std::make_unique<LastSyncErrorNotifier>(); }};

// Holds a function, not a result: the default is a coroutine that ends at once, so the hook can
// await it without checking whether anything was bound.
const frame::Provider<AfterSyncWork> photoPassProvider{
    "photoPassProvider",
    [](frame::ProviderContainer&) { return std::make_unique<AfterSyncWork>([]() -> QCoro::Task<> { co_return; }); }};

const frame::Provider<AfterSyncWork> notificationsRefreshProvider{
    "notificationsRefreshProvider",
    [](frame::ProviderContainer&) { return std::make_unique<AfterSyncWork>([]() -> QCoro::Task<> { co_return; }); }};

const frame::Provider<SyncEngine> syncEngineInstanceProvider{
    "syncEngineInstanceProvider", [](frame::ProviderContainer& c) {
        DeviceIdentity* identity = &c.read(deviceIdentityProvider);
        SyncingNotifier* syncing = &c.read(syncingProvider);
        LastSyncErrorNotifier* lastError = &c.read(lastSyncErrorProvider);
        SyncEngine::Callbacks callbacks;
        // A pass suspended on a request outlives the container's notifiers when the app closes:
        // disposing the client aborts the request and the pass ends after they are gone.
        QPointer<SyncingNotifier> syncingAlive(syncing);
        QPointer<LastSyncErrorNotifier> lastErrorAlive(lastError);
        callbacks.onSyncing = [syncingAlive](bool on) {
            if (syncingAlive) syncingAlive->setState(on);
        };
        // Runs after each pass, not just failed ones. A good pass carries no error, so it clears
        // the previous one and with it an offline state that a network failure caused.
        callbacks.onResult = [lastErrorAlive](const SyncResult& r) {
            if (lastErrorAlive) lastErrorAlive->setState(r.error);
        };
        // The error notifier stands in for the container here, so its check has to come before the
        // container is read.
        callbacks.onUnauthorized = [&c, lastErrorAlive] {
            // Gone with the container: nobody is left to sign out.
            if (!lastErrorAlive) return;
            // The local sign-out runs on; the pass does not wait for it.
            auto signOut = c.read(frame::onUnauthorizedProvider)();
            Q_UNUSED(signOut);
        };
        return std::make_unique<SyncEngine>(
            c.read(frame::appDatabaseProvider), c.read(server::apiClientProvider),
            [identity]() { return identity->deviceId(); }, std::move(callbacks));
    }};

const frame::Provider<OnlineNotifier> onlineProvider{
    "onlineProvider", [](frame::ProviderContainer&) { return std::make_unique<OnlineNotifier>(); }};

const frame::Provider<frame::Computed<bool>> offlineProvider{
    "offlineProvider", [](frame::ProviderContainer& c) {
        OnlineNotifier* online = &c.read(onlineProvider);
        LastSyncErrorNotifier* lastError = &c.read(lastSyncErrorProvider);
        return std::make_unique<frame::Computed<bool>>(
            [online, lastError] {
                // Only the network code counts as offline: a last error of `server`, or no error,
                // leaves the answer to the connection state. The list below names the same two
                // notifiers that are read here; keep them in step.
                return offlineOf(online->state(), lastError->state() == server::ApiErrorCode::network);
            },
            std::initializer_list<frame::Notifier*>{online, lastError});
    }};

void watchReconnection(frame::ProviderContainer& c, QObject* context)
{
    OnlineNotifier* online = &c.read(onlineProvider);
    frame::SyncScheduler* scheduler = &c.read(frame::syncSchedulerProvider);
    // Shared so the value outlives this function and is carried from one signal to the next. It
    // starts at the current state, so a connection already down now counts as the known false.
    // Unknown then true runs nothing, and neither does false, unknown, true, because only the
    // directly preceding state is compared.
    auto previous = std::make_shared<std::optional<bool>>(online->state());
    QObject::connect(online, &frame::Notifier::changed, context, [online, scheduler, previous] {
        const std::optional<bool> now = online->state();
        if (*previous == false && now == true) scheduler->runNow();
        *previous = now;
    });
}

namespace {

// The frame's provider wants an object it can own, but the engine is already owned by its instance
// provider. This thin forwarder is what gets handed over, so the engine never has two owners.
class EngineService final : public frame::SyncEngineService {
public:
    explicit EngineService(SyncEngine& engine) : engine_(engine) {}
    QCoro::Task<frame::ResyncResult> fullResync() override { return engine_.fullResync(); }

private:
    SyncEngine& engine_;
};

}  // namespace

QCoro::Task<void> afterSyncHook(frame::ProviderContainer& c, SyncResult result)
{
    if (result.error) co_return;
    try {
        // A local copy keeps the function object, and whatever a bound lambda captured, alive
        // while the coroutine is suspended. The two jobs have separate handlers so that a failed
        // photo pass still lets the refresh run.
        AfterSyncWork photos = c.read(photoPassProvider);
        co_await photos();
    } catch (const std::exception& e) {
        qCWarning(lcSyncHook) << "photo pass failed:" << e.what();
    }
    try {
        AfterSyncWork refresh = c.read(notificationsRefreshProvider);
        co_await refresh();
    } catch (const std::exception& e) {
        qCWarning(lcSyncHook) << "notifications refresh failed:" << e.what();
    }
}

// If a series is already running, the result is that series' last one, and the hook runs for this
// caller as well.
QCoro::Task<SyncResult> scheduledSync(frame::ProviderContainer& c)
{
    SyncEngine& engine = c.read(syncEngineInstanceProvider);
    const SyncResult result = co_await engine.sync();
    co_await afterSyncHook(c, result);
    co_return result;
}

std::vector<frame::ProviderOverride> syncBindings()
{
    std::vector<frame::ProviderOverride> list;
    list.push_back(frame::overrideWith(frame::scheduledSyncProvider, [](frame::ProviderContainer& c) {
        // The callback holds the container by reference, so it must not be called after the
        // container is gone.
        return std::make_unique<frame::SyncCallback>([&c] {
            // The scheduler never waits; the task finishes on its own.
            auto detached = scheduledSync(c);
            Q_UNUSED(detached);
        });
    }));
    list.push_back(frame::overrideWith(frame::syncEngineProvider,
                                       [](frame::ProviderContainer& c) -> std::unique_ptr<frame::SyncEngineService> {
                                           return std::make_unique<EngineService>(c.read(syncEngineInstanceProvider));
                                       }));
    return list;
}

}  // namespace korvane::sync
