/*
 * Builds the providers that expose the locally stored sync state. Three notifiers listen to
 * database queries and republish each value as their own state; the storage notifier follows a
 * signal of the database instead, and the syncing notifier is built without any source. All except
 * that last one read the database provider when they are built.
 */
#include "app/sync/core/sync_providers.h"

#include "app/database/app_database.h"
#include "app/sync/core/sync_state_queries.h"

namespace korvane::sync {

const frame::Provider<DeviceIdentity> deviceIdentityProvider{
    "deviceIdentityProvider", [](frame::ProviderContainer& c) {
        const frame::AppDeviceInfo& info = c.read(frame::platformInfoProvider);
        // The identity receives the database only as the read and write functions of
        // syncStateAccessOf, so its access through them is limited to sync_state values.
        return std::make_unique<DeviceIdentity>(syncStateAccessOf(c.read(frame::appDatabaseProvider)), info.appVersion,
                                                info.deviceName);
    }};

ServerClockNotifier::ServerClockNotifier(db::AppDatabase& database)
{
    serverClockQuery(database).listen(this, [this](const ServerClock& clock) { setState(clock); });
}

PendingOpCountNotifier::PendingOpCountNotifier(db::AppDatabase& database) : StateNotifier(0)
{
    pendingOpCountQuery(database).listen(this, [this](const qint64& n) { setState(n); });
}

LastSyncAtNotifier::LastSyncAtNotifier(db::AppDatabase& database)
{
    lastSyncAtQuery(database).listen(this, [this](const std::optional<QDateTime>& at) { setState(at); });
}

// Seeded from the current flag, because the signal reports changes only. Without the seed, a
// failure that began earlier would show as false until the next change.
StorageFailingNotifier::StorageFailingNotifier(db::AppDatabase& database) : StateNotifier(database.storageFailing())
{
    // With this as the context object, Qt drops the connection when the notifier is destroyed, so
    // the lambda cannot run on a dead one.
    QObject::connect(&database, &db::AppDatabase::storageFailingChanged, this,
                     [this, &database] { setState(database.storageFailing()); });
}

const frame::Provider<ServerClockNotifier> serverClockProvider{
    "serverClockProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<ServerClockNotifier>(c.read(frame::appDatabaseProvider));
    }};

const frame::Provider<PendingOpCountNotifier> pendingOpCountProvider{
    "pendingOpCountProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<PendingOpCountNotifier>(c.read(frame::appDatabaseProvider));
    }};

const frame::Provider<LastSyncAtNotifier> lastSyncAtProvider{
    "lastSyncAtProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<LastSyncAtNotifier>(c.read(frame::appDatabaseProvider));
    }};

const frame::Provider<StorageFailingNotifier> storageFailingProvider{
    "storageFailingProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<StorageFailingNotifier>(c.read(frame::appDatabaseProvider));
    }};

const frame::Provider<SyncingNotifier> syncingProvider{
    "syncingProvider", [](frame::ProviderContainer&) { return std::make_unique<SyncingNotifier>(); }};

}  // namespace korvane::sync
