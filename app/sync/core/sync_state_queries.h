#pragma once
// The watched sync state of the local database: server clock, last sync time,
// pending outbox count, and the sync_state access of the device identity.
#include "app/database/app_database.h"
#include "app/sync/core/device_identity.h"
#include "app/sync/core/sync_state.h"

namespace korvane::sync {

// Reads and writes of sync_state keys on the given database.
SyncStateAccess syncStateAccessOf(db::AppDatabase& database);

// The number of pending_ops rows in state pending (rejected ones are not counted).
db::Watch<qint64> pendingOpCountQuery(db::AppDatabase& database);
// The same count read once (the full re-sync and the sign-out warning).
QCoro::Task<qint64> readPendingOpCount(db::DbExecutor& database);
// A ServerClock for each value of "server_time_offset_ms".
db::Watch<ServerClock> serverClockQuery(db::AppDatabase& database);
// "last_sync_at" as an instant, or none.
db::Watch<std::optional<QDateTime>> lastSyncAtQuery(db::AppDatabase& database);

}  // namespace korvane::sync
