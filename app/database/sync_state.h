#pragma once
// Single keys of the key/value table sync_state, and the wipe of all local data.
#include "app/database/app_database.h"

namespace korvane::db {

// The key's value, or none when the key is absent.
QCoro::Task<std::optional<QString>> readSyncStateValue(DbExecutor& db, QString key);
// Inserts the pair, or replaces the value of an existing key.
QCoro::Task<void> writeSyncStateValue(DbExecutor& db, QString key, QString value);
// The key's value (or none) now and after every write to sync_state.
Watch<std::optional<QString>> watchSyncStateValue(AppDatabase& db, const QString& key);

// Empties every table and deletes every sync_state key but "device_id", in one
// transaction: a failure wipes nothing. Inside a caller's transaction it joins it.
QCoro::Task<void> wipeLocalData(DbExecutor& db);

}  // namespace korvane::db
