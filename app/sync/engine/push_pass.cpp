/*
 * Sends pending outbox operations to the server in batches, oldest first, and writes the answers
 * back to the local rows. The loop selects up to kPushBatchSize operations, sends them, applies
 * the results in one batch and then stores the clock offset. An accepted operation puts the
 * server's adjustments into the rows it concerns and leaves the outbox in that same batch. A
 * rejected one stays in the outbox in state rejected, which the next select passes over, and one
 * without a result stays pending.
 */
#include "app/sync/engine/push_pass.h"

#include "app/database/sync_state.h"

#include <QHash>
#include <QJsonDocument>

namespace korvane::sync {

namespace wire {

QString storedInstant(const QString& text)
{
    // Read to the microsecond, as the desk wrote it: a millisecond reading would move
    // the server's echo of the desk's own instant (and ".999995" into the next second).
    const std::optional<db::DateTime> at = db::DateTime::fromIsoText(text);
    if (!at) {
        throw SyncProtocolError("not an ISO-8601 time: " + text.toStdString());
    }
    return at->toSqlText();
}

db::SqlValue text(const QString& s)
{
    return db::SqlValue(s);
}
db::SqlValue null()
{
    return db::SqlValue(std::monostate{});
}

}  // namespace wire

namespace {

using db::SqlValue;

QJsonObject payloadObject(const db::PendingOpRow& row)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(row.payload.toUtf8(), &err);
    // Valid JSON that is not an object, such as an array, fails as well. The error names the
    // operation so that its outbox row can be found.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        throw SyncProtocolError("outbox payload is not a JSON object: " + row.opId.toStdString());
    }
    return doc.object();
}

std::optional<QString> textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    return std::nullopt;
}

// An UPDATE of named columns on the row with `id`; column names come from code only.
void addUpdate(db::Batch& b, const QString& table, const QList<std::pair<QString, SqlValue>>& sets, const QString& id)
{
    // The id is bound last because its placeholder comes after those of SET: synced_at and paid_at
    // give SET synced_at = ?, paid_at = ? WHERE id = ?. The list must not be empty, or the
    // statement would have nothing to assign; each caller puts in at least one pair.
    QStringList parts;
    QList<SqlValue> args;
    for (const auto& [col, value] : sets) {
        parts << col + QStringLiteral(" = ?");
        args << value;
    }
    args << SqlValue(id);
    b.customStatement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + parts.join(QStringLiteral(", "))
                          + QStringLiteral(" WHERE id = ?"),
                      args, {table});
}

// Adds `col` from an adjusted date when it is text; other kinds keep the local value.
void addAdjustedDate(QList<std::pair<QString, SqlValue>>& sets, const QJsonObject& adjusted, const char* key)
{
    // The key doubles as the column name, so this works only where both are spelled the same.
    if (const auto t = textOf(adjusted, key)) {
        sets.append({QString::fromLatin1(key), SqlValue(wire::storedInstant(*t))});
    }
}

// A payment created with a subscription or daily entry has a row of its own. Its id comes from the
// payload that was sent, the corrected paid_at from the "payment" object of the answer. Without a
// payment id nothing is written.
void addPaymentEcho(db::Batch& b, const QJsonObject& payload, const QJsonObject& adjusted, const QString& nowText)
{
    const QJsonObject payment = payload.value(QLatin1String("payment")).toObject();
    const auto id = textOf(payment, "id");
    if (!id) return;
    QList<std::pair<QString, SqlValue>> sets{{QStringLiteral("synced_at"), SqlValue(nowText)}};
    addAdjustedDate(sets, adjusted.value(QLatin1String("payment")).toObject(), "paid_at");
    addUpdate(b, QStringLiteral("payments"), sets, *id);
}

void addDuplicateConflict(db::Batch& b, const db::PendingOpRow& row, const server::OpResult& result)
{
    if (result.reason != QStringLiteral("duplicate")) return;
    if (row.type != QStringLiteral("member.create") && row.type != QStringLiteral("member.update")) return;
    QJsonObject payload;
    try {
        payload = payloadObject(row);
    } catch (const SyncProtocolError&) {
        // An unreadable payload costs only the mark on the member. The rejection itself is already
        // in the batch and is still recorded.
        return;
    }
    const auto id = textOf(payload, "id");
    if (!id) return;
    // needs_fix takes the field the server named, or "name" if it named none. The other member's
    // id becomes null when the answer lacks it, which also clears an older one.
    const SqlValue dup = result.existingMemberId ? SqlValue(*result.existingMemberId) : wire::null();
    addUpdate(b, QStringLiteral("members"),
              {{QStringLiteral("needs_fix"), SqlValue(result.field.value_or(QStringLiteral("name")))},
               {QStringLiteral("duplicate_of_id"), dup}},
              *id);
}

}  // namespace

void addServerEcho(db::Batch& b, const db::AppDatabase&, const QString& type, const QJsonObject& payload,
                   const QJsonObject& adjusted, const QDateTime& now)
{
    const auto id = textOf(payload, "id");
    if (!id) return;
    const QString nowText = db::DateTime::fromQDateTime(now.toUTC()).toSqlText();
    QList<std::pair<QString, SqlValue>> sets;
    // Works on the shared list by reference, so a branch must add its columns before it calls
    // this; later additions would miss the UPDATE.
    auto stamp = [&](const QString& table) {
        sets.append({QStringLiteral("synced_at"), SqlValue(nowText)});
        addUpdate(b, table, sets, *id);
    };

    // A type without a branch, such as plan.delete, writes nothing here, yet its operation still
    // leaves the outbox.
    if (type == QStringLiteral("member.create") || type == QStringLiteral("member.update")) {
        // A text replaces the local number, while an absent or null one keeps it. Any other kind
        // throws before the batch reaches the database, so no result of this answer is applied.
        const QJsonValue number = adjusted.value(QLatin1String("membership_number"));
        if (number.isString()) {
            sets.append({QStringLiteral("membership_number"), SqlValue(number.toString())});
        } else if (!number.isUndefined() && !number.isNull()) {
            throw SyncProtocolError("membership_number is neither text nor null");
        }
        // Acceptance settles the number even when the answer brings none; the local one then stays
        // and counts as final.
        sets.append({QStringLiteral("is_provisional_number"), SqlValue(qint64(0))});
        stamp(QStringLiteral("members"));
    } else if (type == QStringLiteral("subscription.create") || type == QStringLiteral("subscription.update")) {
        addAdjustedDate(sets, adjusted, "starts_at");
        addAdjustedDate(sets, adjusted, "ends_at");
        stamp(QStringLiteral("subscriptions"));
        if (type == QStringLiteral("subscription.create")) addPaymentEcho(b, payload, adjusted, nowText);
    } else if (type == QStringLiteral("daily_entry.create")) {
        addAdjustedDate(sets, adjusted, "entered_at");
        stamp(QStringLiteral("daily_entries"));
        addPaymentEcho(b, payload, adjusted, nowText);
    } else if (type == QStringLiteral("checkin.create")) {
        addAdjustedDate(sets, adjusted, "checked_in_at");
        stamp(QStringLiteral("checkins"));
    } else if (type == QStringLiteral("expense.create") || type == QStringLiteral("expense.update")) {
        addAdjustedDate(sets, adjusted, "spent_at");
        stamp(QStringLiteral("expenses"));
    } else if (type == QStringLiteral("expense.delete")) {
        b.customStatement(QStringLiteral("DELETE FROM expenses WHERE id = ?"), {SqlValue(*id)},
                          {QStringLiteral("expenses")});
    } else if (type == QStringLiteral("subscription.freeze")) {
        // The payload's id is that of the freeze row, not of the subscription.
        addAdjustedDate(sets, adjusted, "frozen_at");
        stamp(QStringLiteral("subscription_freezes"));
    } else if (type == QStringLiteral("payment.reverse")) {
        stamp(QStringLiteral("payments"));
    }
}

db::Batch pushResultStatements(const db::AppDatabase& db, const QList<db::PendingOpRow>& batch,
                               const server::PushResponse& response, const QDateTime& now)
{
    // The map points into batch, so the list must stay unchanged while the results are worked
    // through.
    QHash<QString, const db::PendingOpRow*> byId;
    for (const auto& row : batch) byId.insert(row.opId, &row);
    const QSet<QString> opsTable{QStringLiteral("pending_ops")};

    db::Batch b;
    bool first = true;
    for (const server::OpResult& result : response.results) {
        // Results are matched by operation id, so their order does not matter and one for an
        // operation outside this batch is ignored.
        const db::PendingOpRow* row = byId.value(result.opId, nullptr);
        if (!row) continue;
        if (result.status == server::OpStatus::rejected) {
            b.customStatement(
                QStringLiteral("UPDATE pending_ops SET attempts = ?, last_error = ?, state = ? WHERE op_id = ?"),
                {SqlValue(row->attempts + 1), SqlValue(result.reason.value_or(QStringLiteral("rejected"))),
                 SqlValue(QStringLiteral("rejected")), SqlValue(row->opId)},
                opsTable);
            addDuplicateConflict(b, *row, result);
        } else {
            // Any status but rejected counts as accepted. The echo and the removal share one
            // batch; apart, a stop between them could remove the operation and lose the server's
            // adjustments.
            addServerEcho(b, db, row->type, payloadObject(*row), result.adjusted.value_or(QJsonObject()), now);
            b.customStatement(QStringLiteral("DELETE FROM pending_ops WHERE op_id = ?"), {SqlValue(row->opId)},
                              opsTable);
        }
        if (first) b.faultPoint(db::FaultPoint::pushInsideApply);  // the first result written, the rest not
        first = false;
    }
    return b;
}

QCoro::Task<void> applyPushResults(db::AppDatabase& db, const QList<db::PendingOpRow>& batch,
                                   const server::PushResponse& response, const QDateTime& now)
{
    const db::Batch built = pushResultStatements(db, batch, response, now);
    // Empty only when no result matched an operation, as each match adds at least one statement.
    if (built.statements().isEmpty()) co_return;
    std::function<void(db::Batch&)> fill = [&built](db::Batch& b) { b = built; };
    co_await db.batch(fill);
}

QCoro::Task<void> storeServerOffset(db::AppDatabase& db, const QDateTime& serverTime, const QDateTime& deviceNow)
{
    // Server minus device: 12:00:05 on the server against 12:00:00 here gives 5000, which
    // ServerClock adds to the device time.
    const qint64 offset = serverTime.toMSecsSinceEpoch() - deviceNow.toMSecsSinceEpoch();
    const QString key = QStringLiteral("server_time_offset_ms");
    const QString value = QString::number(offset);
    co_await db::writeSyncStateValue(db, key, value);
}

QCoro::Task<void> runPushLoop(SyncContext& ctx)
{
    for (;;) {
        db::Query q;
        q.where = QStringLiteral("state = ?");
        q.args = {SqlValue(QStringLiteral("pending"))};
        q.orderBy = QStringLiteral("created_at ASC");
        q.limit = kPushBatchSize;
        const QList<db::PendingOpRow> rows = co_await ctx.db.select(ctx.db.pendingOps(), q);
        if (rows.isEmpty()) co_return;

        const QString deviceId = co_await ctx.deviceId();
        const QDateTime sentAt = ctx.clock();
        QList<server::SyncOp> ops;
        for (const auto& row : rows) {
            server::SyncOp op;
            op.opId = row.opId;
            op.type = row.type;
            op.deviceTime = row.deviceTime.toQDateTime().toUTC();
            op.performedBy = row.performedBy;
            op.payload = payloadObject(row);
            ops << op;
        }
        // A QCoro task starts when it is called, so the request has been started before the fault
        // point below and only its answer is awaited after it.
        QCoro::Task<server::PushResponse> request = ctx.api.pushOps(deviceId, ops, sentAt);
        db::faultPoint(db::FaultPoint::pushAwaitingAnswer);
        const server::PushResponse response = co_await std::move(request);
        // The server may have acted already, but the rows here are still pending. After a stop at
        // this point they are sent again under the same operation ids.
        db::faultPoint(db::FaultPoint::pushBeforeApply);
        co_await applyPushResults(ctx.db, rows, response, ctx.clock());
        co_await storeServerOffset(ctx.db, response.serverTime, ctx.clock());

        // Fewer rows than the limit means the select took everything that was pending, so another
        // round is left to the next pass.
        if (rows.size() < kPushBatchSize) co_return;
        // A full batch that the server answered with nothing would be sent again forever.
        bool answered = false;
        // One matching result is enough: its operation is deleted or marked rejected, so the next
        // select returns a different batch and the loop makes progress.
        for (const auto& r : response.results) {
            for (const auto& row : rows) {
                if (row.opId == r.opId) {
                    answered = true;
                    break;
                }
            }
            if (answered) break;
        }
        if (!answered) {
            throw SyncProtocolError("a full push batch came back without results");
        }
    }
}

}  // namespace korvane::sync
