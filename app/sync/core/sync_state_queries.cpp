/*
 * Binds the sync_state keys and the pending_ops table to typed watches and a single read. Each
 * watch passes what the database delivers through a conversion function, so listeners receive
 * finished values instead of rows or texts. The watched count and the single read use the same SQL
 * text, state argument and row reader, so both mean the same thing by pending.
 */
#include "app/sync/core/sync_state_queries.h"

#include "app/database/sync_state.h"

namespace korvane::sync {

SyncStateAccess syncStateAccessOf(db::AppDatabase& database)
{
    // The lambdas hold a plain pointer, so the database must outlive the SyncStateAccess built
    // here.
    db::AppDatabase* dbp = &database;
    return SyncStateAccess{
        [dbp](QString key) -> QCoro::Task<std::optional<QString>> {
            co_return co_await db::readSyncStateValue(*dbp, key);
        },
        [dbp](QString key, QString value) -> QCoro::Task<> { co_await db::writeSyncStateValue(*dbp, key, value); },
    };
}

namespace {

const char* kPendingCountSql = "SELECT COUNT(*) AS n FROM pending_ops WHERE state = ?";

qint64 countOf(const QList<db::ResultRow>& rows)
{
    // No row, or an n that is not a qint64, counts as 0 instead of raising an error.
    if (rows.isEmpty()) return 0;
    const db::SqlValue v = rows.first().value(u"n");
    if (const auto* n = std::get_if<qint64>(&v)) return *n;
    return 0;
}

}  // namespace

db::Watch<qint64> pendingOpCountQuery(db::AppDatabase& database)
{
    const QList<db::SqlValue> args{db::SqlValue(QStringLiteral("pending"))};
    // Names the table that the SQL reads; keep it in step with kPendingCountSql.
    const QSet<QString> tables{QStringLiteral("pending_ops")};
    std::function<qint64(const QList<db::ResultRow>&)> count = countOf;
    return database.watchCustom(QString::fromLatin1(kPendingCountSql), args, tables).map(count);
}

QCoro::Task<qint64> readPendingOpCount(db::DbExecutor& database)
{
    const QString sql = QString::fromLatin1(kPendingCountSql);
    const QList<db::SqlValue> args{db::SqlValue(QStringLiteral("pending"))};
    const QList<db::ResultRow> rows = co_await database.customSelect(sql, args);
    co_return countOf(rows);
}

db::Watch<ServerClock> serverClockQuery(db::AppDatabase& database)
{
    std::function<ServerClock(const std::optional<QString>&)> f = [](const std::optional<QString>& text) {
        return ServerClock::fromOffsetText(text);
    };
    return db::watchSyncStateValue(database, QStringLiteral("server_time_offset_ms")).map(f);
}

db::Watch<std::optional<QDateTime>> lastSyncAtQuery(db::AppDatabase& database)
{
    std::function<std::optional<QDateTime>(const std::optional<QString>&)> f = [](const std::optional<QString>& t) {
        return lastSyncAtFromText(t);
    };
    return db::watchSyncStateValue(database, QStringLiteral("last_sync_at")).map(f);
}

}  // namespace korvane::sync
