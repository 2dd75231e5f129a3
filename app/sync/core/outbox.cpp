/*
 * Builds ordered JSON payloads and turns them into pending operation rows. Values become JSON text
 * as they are added, and outboxRow joins them into the row. Both appendOutboxOp forms use it: one
 * awaits the insert, the other adds it to the caller's batch.
 */
#include "app/sync/core/outbox.h"

#include <QUuid>

namespace korvane::sync {

OutboxPayload& OutboxPayload::add(const QString& key, const QJsonValue& value)
{
    entries_.append({key, db::compactJsonText(value)});
    return *this;
}

OutboxPayload& OutboxPayload::addText(const QString& key, const std::optional<QString>& text)
{
    // A missing text still writes its key, with null; an empty string stays a string.
    return text ? add(key, QJsonValue(*text)) : addNull(key);
}

OutboxPayload& OutboxPayload::addObject(const QString& key, const OutboxPayload& object)
{
    // Already JSON text, so it nests as an object; passed to add as a string it would be quoted.
    entries_.append({key, object.toJsonText()});
    return *this;
}

QString OutboxPayload::toJsonText() const
{
    return db::orderedJsonText(entries_);
}

QString instantText(const db::DateTime& instant)
{
    // For example, 12:00 at +03:00 becomes 09:00 in UTC.
    return instant.toUtc().toSqlText();
}

namespace {
db::PendingOpsCompanion outboxRow(const db::AppDatabase& database, const QString& opId, const OutboxPayload& payload,
                                  qint64 performedBy, const QString& type)
{
    // One reading of the device clock, in UTC, is both device_time and created_at.
    const db::DateTime now = database.deviceNow().toUtc();
    db::PendingOpsCompanion row;
    row.opId = opId;
    row.type = type;
    row.payload = payload.toJsonText();
    row.deviceTime = now;
    row.performedBy = performedBy;
    row.createdAt = now;
    return row;
}
}  // namespace

// A QCoro task starts only when awaited; payload and type, taken by value, live in the coroutine
// until then.
QCoro::Task<QString> appendOutboxOp(db::DbExecutor& database, OutboxPayload payload, qint64 performedBy, QString type)
{
    const QString opId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    db::PendingOpsCompanion row = outboxRow(database.database(), opId, payload, performedBy, type);
    db::faultPoint(db::FaultPoint::writeBeforeOutboxRow);
    co_await database.insert(database.database().pendingOps(), std::move(row));
    db::faultPoint(db::FaultPoint::writeBeforeCommit);
    co_return opId;
}

QString appendOutboxOp(db::Batch& batch, const db::AppDatabase& database, const OutboxPayload& payload,
                       qint64 performedBy, const QString& type)
{
    const QString opId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    batch.faultPoint(db::FaultPoint::writeBeforeOutboxRow);
    batch.insert(database.pendingOps(), outboxRow(database, opId, payload, performedBy, type));
    batch.faultPoint(db::FaultPoint::writeBeforeCommit);
    // Returned before the batch runs, so the id names a stored row only once that succeeds.
    return opId;
}

}  // namespace korvane::sync
