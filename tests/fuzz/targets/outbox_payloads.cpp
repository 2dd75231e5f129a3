// Stored outbox payload texts as the push batch and the pending-id reader parse them
// back: the batch sends the stored object unchanged and applies the answer, or refuses the
// text with the protocol error and changes nothing.
#include "fuzz/targets/fuzz_support.h"

#include "app/database/app_database.h"
#include "app/server/api_client.h"
#include "app/server/json_reading.h"
#include "app/sync/engine/pull_pass.h"
#include "app/sync/engine/push_pass.h"
#include "support/async_test.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace korvane;
using db::SqlValue;

namespace {

// The selector modulo 14 picks from this list, so adding, removing or moving an entry changes
// which type a saved input reaches, and through the division further down which status it gets.
const QStringList kTypes{
    QStringLiteral("member.create"),       QStringLiteral("member.update"),       QStringLiteral("member.delete"),
    QStringLiteral("checkin.create"),      QStringLiteral("daily_entry.create"),  QStringLiteral("subscription.create"),
    QStringLiteral("subscription.update"), QStringLiteral("subscription.freeze"), QStringLiteral("subscription.resume"),
    QStringLiteral("payment.reverse"),     QStringLiteral("plan.delete"),         QStringLiteral("expense.create"),
    QStringLiteral("expense.update"),      QStringLiteral("expense.delete"),
};

// A fixed clock keeps a run repeatable: the same input meets the same time on replay.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);

// Answers every pushed operation with one status; the adjusted values echo the payload.
class EchoServer : public server::ApiClient {
public:
    QString status;
    bool echoPayload = false;
    // Filled as the request arrives, before its answer is applied, so the target can tell a
    // payload refused before sending from an answer refused afterwards.
    QList<QJsonObject> sentPayloads;

    // The method and path are ignored. Each entry of "ops" gets one result under its own op_id, so
    // the answer matches the batch whatever its size; a body without "ops" gets an empty result
    // list.
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString, server::ApiBody body, server::Query) override
    {
        const QJsonObject sent = std::get<QJsonObject>(body);
        QJsonArray results;
        for (const QJsonValue& op : sent.value(QLatin1String("ops")).toArray()) {
            // toObject() turns anything that is not an object into an empty one, so a wrongly sent
            // payload is still recorded and fails the comparison with the stored text.
            const QJsonObject payload = op.toObject().value(QLatin1String("payload")).toObject();
            sentPayloads << payload;
            QJsonObject r{{"op_id", op.toObject().value(QLatin1String("op_id"))}, {"status", status}};
            if (echoPayload) r.insert(QStringLiteral("adjusted"), payload);
            if (status == QStringLiteral("rejected")) r.insert(QStringLiteral("reason"), QStringLiteral("validation"));
            results.append(r);
        }
        co_return QJsonObject{
            {"data", QJsonObject{{"results", results}, {"server_time", QStringLiteral("2026-03-14T09:30:01Z")}}}};
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

QCoro::Task<QString> deviceId()
{
    co_return QStringLiteral("desk-1");
}

// One text per outbox row, in insertion order so that two calls compare directly. The state has to
// stay the last column: the target looks for the ending "|pending", and a payload that contains
// those characters itself must not match.
QStringList pendingStates(db::AppDatabase& database)
{
    QStringList out;
    const QString sql = QStringLiteral("SELECT op_id, type, payload, state FROM pending_ops ORDER BY rowid");
    for (const db::ResultRow& row : test::await(database.customSelect(sql))) {
        QStringList cells;
        for (const SqlValue& v : row.values()) {
            cells << (std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("?"));
        }
        out << cells.join(u'|');
    }
    return out;
}

}  // namespace

// One selector byte sets three things. For 157, 157 % 14 = 3 gives "checkin.create", 157 / 14 = 11
// and 11 % 3 = 2 give "rejected", and the set top bit makes the server echo the payload.
KORVANE_FUZZ_TARGET(outbox_payloads)
{
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    const QString type = kTypes[input->selector % kTypes.size()];
    const QString text = QString::fromUtf8(input->rest);

    db::AppDatabase& database = fuzz::scratchDatabase();
    // The database outlives the input, so rows of the previous run go first; clearing at the start
    // also covers runs that returned early.
    test::await(database.customUpdate(QStringLiteral("DELETE FROM pending_ops"), {}, {QStringLiteral("pending_ops")}));
    const db::DateTime at = db::DateTime::fromMsUtc(1773480000000);
    test::await(database.insert(database.pendingOps(),
                                db::PendingOpsCompanion::insert(QStringLiteral("op-1"), type, text, at, 7, at)));

    // The pending ids: every text id the payload names, whatever else it holds.
    const QSet<QString> ids = test::await(sync::pendingRowIds(database));
    // The stored text is parsed again here, not the raw input: fromUtf8 replaces invalid bytes, so
    // the two can differ, and the expectation has to come from what the outbox holds.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    const bool isObject = error.error == QJsonParseError::NoError && doc.isObject();
    if (isObject) {
        for (const char* key : {"id", "subscription_id", "payment_id"}) {
            // A missing key or a number passes here, since only text ids are demanded. Extra ids
            // in the set are allowed as well.
            const QJsonValue v = doc.object().value(QLatin1String(key));
            fuzz::require(!v.isString() || ids.contains(v.toString()),
                          QStringLiteral("the pending ids miss the payload's \"%1\"").arg(QLatin1String(key)));
        }
    } else {
        fuzz::require(ids.isEmpty(), QStringLiteral("a payload that is not an object gave pending ids"));
    }

    EchoServer api;
    static const char* const statuses[] = {"applied", "duplicate", "rejected"};
    api.status = QString::fromLatin1(statuses[(input->selector / kTypes.size()) % 3]);
    api.echoPayload = (input->selector & 0x80) != 0;
    sync::SyncContext ctx{database, api, &deviceId, [] { return kNow; }};
    // Taken after the insert and before the push, as the state a refused batch must leave behind.
    const QStringList before = pendingStates(database);
    try {
        test::await(sync::runPushLoop(ctx));
    } catch (const sync::SyncProtocolError&) {
        // A protocol error is allowed for an object payload only once it was sent, when the
        // refusal concerns the answer. In both cases the outbox must equal the earlier copy.
        fuzz::require(!isObject || !api.sentPayloads.isEmpty(),
                      QStringLiteral("an object payload was refused before sending"));
        fuzz::require(pendingStates(database) == before, QStringLiteral("a refused batch changed the outbox"));
        return 0;
    } catch (const std::exception& e) {
        fuzz::broken(QStringLiteral("the push batch threw another exception: %1").arg(QString::fromUtf8(e.what())));
    }
    fuzz::require(isObject, QStringLiteral("a payload that is not an object was sent"));
    // The list must hold exactly one payload, so sending the operation a second time fails here
    // too.
    fuzz::require(api.sentPayloads == QList<QJsonObject>{doc.object()},
                  QStringLiteral("the batch did not send the stored payload as it is"));
    // The operation may have left the table or moved to another state; both count as answered.
    for (const QString& row : pendingStates(database)) {
        fuzz::require(!row.endsWith(QStringLiteral("|pending")), QStringLiteral("an answered operation stays pending"));
    }
    return 0;
}
