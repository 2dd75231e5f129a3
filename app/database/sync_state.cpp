/*
 * Reads, writes and watches single rows of sync_state, and clears the local database. The key
 * functions go through the generic row calls, with the key bound as an argument. The wipe issues
 * its own deletes inside one transaction and handles sync_state last, since one of its rows has to
 * survive.
 */
#include "app/database/sync_state.h"

namespace korvane::db {

// The key is taken by value so that the coroutine keeps its own copy across suspensions. The
// executor is only referenced and must live until the task ends.
QCoro::Task<std::optional<QString>> readSyncStateValue(DbExecutor& db, QString key)
{
    Query q;
    q.where = QString::fromLatin1("\"key\" = ?");
    q.args = {key};
    const auto row = co_await db.selectSingle(db.database().syncState(), q);
    if (!row) {
        co_return std::nullopt;
    }
    co_return row->value;
}

QCoro::Task<void> writeSyncStateValue(DbExecutor& db, QString key, QString value)
{
    co_await db.insertOrUpdate(db.database().syncState(), SyncStateCompanion::insert(std::move(key), std::move(value)));
}

Watch<std::optional<QString>> watchSyncStateValue(AppDatabase& db, const QString& key)
{
    Query q;
    q.where = QString::fromLatin1("\"key\" = ?");
    q.args = {key};
    return db.watchSingle(db.syncState(), q)
        .map<std::optional<QString>>([](const std::optional<SyncStateRow>& row) -> std::optional<QString> {
            if (!row) {
                return std::nullopt;
            }
            return row->value;
        });
}

QCoro::Task<void> wipeLocalData(DbExecutor& executor)
{
    AppDatabase& db = executor.database();
    co_await executor.transaction([&db](DbExecutor& tx) -> QCoro::Task<void> {
        for (const TableObject* table : db.schemaTables()) {
            // Emptying sync_state here would lose device_id before the filtered delete below could
            // spare it.
            if (*table == db.syncState()) {
                continue;
            }
            QSet<QString> written;
            written.insert(table->sqlName());
            co_await tx.customUpdate(QString::fromLatin1("DELETE FROM \"%1\"").arg(table->sqlName()), QList<SqlValue>(),
                                     written);
        }
        QList<SqlValue> keep;
        keep.append(QString::fromLatin1("device_id"));
        co_await tx.deleteWhere(db.syncState(), QString::fromLatin1("\"key\" <> ?"), keep);
    });
}

}  // namespace korvane::db
