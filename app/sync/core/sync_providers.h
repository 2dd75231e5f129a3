#pragma once
// The sync state in the provider container.
#include "app/frame/frame_providers.h"
#include "app/sync/core/device_identity.h"
#include "app/sync/core/sync_state.h"

#include <QDateTime>
#include <optional>

namespace korvane::sync {

extern const frame::Provider<DeviceIdentity> deviceIdentityProvider;

// The latest server clock; a zero offset until the stored one has been read.
class ServerClockNotifier : public frame::StateNotifier<ServerClock> {
public:
    explicit ServerClockNotifier(db::AppDatabase& database);
    QDateTime now() const { return state().now(); }
};
extern const frame::Provider<ServerClockNotifier> serverClockProvider;

// The number of pending outbox operations (0 until the first count arrives).
class PendingOpCountNotifier : public frame::StateNotifier<qint64> {
public:
    explicit PendingOpCountNotifier(db::AppDatabase& database);
};
extern const frame::Provider<PendingOpCountNotifier> pendingOpCountProvider;

class LastSyncAtNotifier : public frame::StateNotifier<std::optional<QDateTime>> {
public:
    explicit LastSyncAtNotifier(db::AppDatabase& database);
};
extern const frame::Provider<LastSyncAtNotifier> lastSyncAtProvider;

// True while saving on this desk fails for the file's or the disk's sake
// (AppDatabase::storageFailing).
class StorageFailingNotifier : public frame::StateNotifier<bool> {
public:
    explicit StorageFailingNotifier(db::AppDatabase& database);
};
extern const frame::Provider<StorageFailingNotifier> storageFailingProvider;

// True while the engine runs a series of passes.
class SyncingNotifier : public frame::StateNotifier<bool> {};
extern const frame::Provider<SyncingNotifier> syncingProvider;

}  // namespace korvane::sync
