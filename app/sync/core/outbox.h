#pragma once
// The outbox: every change the server must learn of is one pending_ops row, written in
// the same transaction as the change. appendOutboxOp is its only writer.
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#endif

namespace korvane::sync {

// A JSON object whose keys keep the order they were added in (QJsonObject sorts them,
// and the payloads are compared as text by the server's tests and ours).
class OutboxPayload {
public:
    OutboxPayload& add(const QString& key, const QJsonValue& value);
    OutboxPayload& addNull(const QString& key) { return add(key, QJsonValue(QJsonValue::Null)); }
    OutboxPayload& addText(const QString& key, const std::optional<QString>& text);
    OutboxPayload& addObject(const QString& key, const OutboxPayload& object);

    // Compact JSON text, keys in insertion order.
    QString toJsonText() const;
    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }

private:
    db::OrderedJsonTexts entries_;  // key, value as JSON text
};

// The form every instant takes in a payload and in a bound query argument: UTC,
// milliseconds always, microseconds when present, "Z" (the stored form of the database).
QString instantText(const db::DateTime& instant);

// Inserts one pending operation inside the caller's transaction and returns its op id,
// stamped by the database's device clock. A failure fails the caller's transaction.
QCoro::Task<QString> appendOutboxOp(db::DbExecutor& database, OutboxPayload payload, qint64 performedBy, QString type);

// The same row added to a batch, which the caller runs as one transaction together with
// its change (one trip to the database for the whole write).
QString appendOutboxOp(db::Batch& batch, const db::AppDatabase& database, const OutboxPayload& payload,
                       qint64 performedBy, const QString& type);

// Operation types.
namespace op {
inline const QString memberCreate = QStringLiteral("member.create");
inline const QString memberUpdate = QStringLiteral("member.update");
inline const QString memberDelete = QStringLiteral("member.delete");
inline const QString checkinCreate = QStringLiteral("checkin.create");
inline const QString dailyEntryCreate = QStringLiteral("daily_entry.create");
}  // namespace op

}  // namespace korvane::sync
