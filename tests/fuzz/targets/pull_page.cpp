// A pulled page applied to a database whose rows are partly protected by unsent
// operations: it is stored whole with its cursor or not at all, and the protected rows
// keep their local version.
#include "fuzz/targets/fuzz_support.h"

#include "app/database/app_database.h"
#include "app/database/db_error.h"
#include "app/database/sync_state.h"
#include "app/server/json_reading.h"
#include "app/server/models.h"
#include "app/sync/engine/pull_pass.h"
#include "support/async_test.h"

#include <QJsonDocument>

using namespace korvane;
using db::SqlValue;

namespace {

// Clearing and snapshots both walk this list, so a table left out would carry rows from one input
// to the next and its changes would go unnoticed. It includes sync_state, which brings the cursor
// into the comparison of snapshots.
const QStringList kTables{QStringLiteral("plans"),
                          QStringLiteral("users"),
                          QStringLiteral("members"),
                          QStringLiteral("subscriptions"),
                          QStringLiteral("subscription_freezes"),
                          QStringLiteral("payments"),
                          QStringLiteral("daily_entries"),
                          QStringLiteral("checkins"),
                          QStringLiteral("expenses"),
                          QStringLiteral("card_templates"),
                          QStringLiteral("pending_ops"),
                          QStringLiteral("sync_state")};

// Tables whose rows an unsent operation protects.
const QStringList kProtected{
    QStringLiteral("members"),  QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes"),
    QStringLiteral("payments"), QStringLiteral("daily_entries"), QStringLiteral("checkins"),
    QStringLiteral("expenses")};

const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);

// The rows the protected operations below refer to, and some they do not.
const char* const kSeedPage = R"({"data": {
  "plans": [{"id": 1, "name": "Month", "duration_days": 30, "price": 300}],
  "users": [{"id": 7, "name": "Owner", "role": "owner"}],
  "members": [{"id": "m1", "name": "Sara", "phone": "0790000001"}, {"id": "m2", "name": "Ali"}],
  "subscriptions": [{"id": "s1", "member_id": "m1", "plan_id": 1, "starts_at": "2026-03-01T00:00:00Z",
                     "ends_at": "2026-03-31T00:00:00Z", "price_paid": 300}],
  "subscription_freezes": [{"id": "f1", "subscription_id": "s1", "frozen_at": "2026-03-05T10:00:00Z"}],
  "payments": [{"id": "p1", "member_id": "m1", "subscription_id": "s1", "amount": 300,
                "paid_at": "2026-03-01T08:00:00Z"}],
  "daily_entries": [{"id": "d1", "plan_id": 1, "amount": 5, "entered_at": "2026-03-02T08:00:00Z"}],
  "checkins": [{"id": "c1", "member_id": "m1", "checked_in_at": "2026-03-03T08:00:00Z", "result": "allowed"}],
  "expenses": [{"id": "e1", "amount": 40, "spent_at": "2026-03-04T08:00:00Z"}]},
  "meta": {"server_time": "2026-03-14T09:00:00Z", "next_cursor": "seed", "has_more": false}})";

// Both texts go through fromLatin1, so they have to stay plain ASCII.
struct PendingOp {
    const char* type;
    const char* payload;
};
// The payloads name ids in different shapes: "m1" at the top level, "p2" nested under "payment"
// and the plan's 1 as a number. "p2" has no row in the seed page, which tests that a protected row
// that is absent stays absent, while "m2" is named by no operation and may change freely.
const PendingOp kPendingOps[] = {
    {"member.update", R"({"id":"m1","name":"Sara K"})"},
    {"subscription.freeze", R"({"id":"f1","subscription_id":"s1"})"},
    {"payment.reverse", R"({"payment_id":"p1"})"},
    {"daily_entry.create", R"({"id":"d1","payment":{"id":"p2"}})"},
    {"checkin.create", R"({"id":"c1","member_id":"m1"})"},
    {"expense.update", R"({"id":"e1","amount":45})"},
    {"plan.delete", R"({"id":1})"},
};

// The leading quote keeps text apart from other values: the text 5 becomes '5 and the number 5
// stays 5, and the text null differs from a real null. Seventeen significant digits are enough to
// tell any two doubles apart, so a small change of an amount still shows.
QString cellText(const SqlValue& v)
{
    if (std::holds_alternative<qint64>(v)) return QString::number(std::get<qint64>(v));
    if (std::holds_alternative<double>(v)) return QString::number(std::get<double>(v), 'g', 17);
    if (std::holds_alternative<QString>(v)) return QLatin1Char('\'') + std::get<QString>(v);
    if (std::holds_alternative<QByteArray>(v)) return QString::fromLatin1(std::get<QByteArray>(v).toHex());
    return QStringLiteral("null");
}

// Tables without an "id" column need their own case here, or the snapshot's query fails.
QString keyColumn(const QString& table)
{
    if (table == QStringLiteral("pending_ops")) return QStringLiteral("op_id");
    if (table == QStringLiteral("sync_state")) return QStringLiteral("key");
    return QStringLiteral("id");
}

// Every row of every table written, as text, by table and key.
using Snapshot = QMap<QString, QMap<QString, QString>>;

// Maps make two snapshots comparable whatever order the rows come back in. The key is cast to text
// so that a plan's numeric id 1 is filed under "1", the same form that the pending ids and idText
// use.
Snapshot snapshot(db::AppDatabase& database)
{
    Snapshot all;
    for (const QString& table : kTables) {
        const QString sql =
            QStringLiteral("SELECT CAST(%1 AS TEXT) AS fuzz_key, * FROM %2").arg(keyColumn(table), table);
        // Indexing creates the entry even when the table is empty, so each snapshot has the same
        // set of tables.
        QMap<QString, QString>& rows = all[table];
        for (const db::ResultRow& row : test::await(database.customSelect(sql))) {
            QStringList cells;
            for (const SqlValue& v : row.values()) cells << cellText(v);
            const SqlValue& key = row.at(0);
            rows.insert(std::holds_alternative<QString>(key) ? std::get<QString>(key) : cellText(key),
                        cells.join(u'|'));
        }
    }
    return all;
}

// Empties the tables, stores the seed page and records the pending operations.
void reset(db::AppDatabase& database)
{
    // Parsed on the first call and reused, since the seed is the same for each input.
    static const server::PullResponse seed =
        server::PullResponse::fromJson(QJsonDocument::fromJson(QByteArray(kSeedPage)).object());
    std::function<void(db::Batch&)> clear = [&database](db::Batch& b) {
        for (const QString& t : kTables) b.customStatement(QStringLiteral("DELETE FROM ") + t, {}, {t});
        qint64 n = 0;
        for (const PendingOp& op : kPendingOps) {
            // The time is taken before n grows: op-1 gets the base time, op-2 one millisecond
            // more, and op-7 six more. The operations thus have distinct times in the order of the
            // list.
            const db::DateTime at = db::DateTime::fromMsUtc(1773450000000 + n);
            b.insert(database.pendingOps(),
                     db::PendingOpsCompanion::insert(QStringLiteral("op-%1").arg(++n), QString::fromLatin1(op.type),
                                                     QString::fromLatin1(op.payload), at, 7, at));
        }
    };
    test::await(database.batch(clear));
    // The seed goes in with an empty set of pending ids although the operations are already
    // recorded; with their ids, the very rows the test needs, such as "m1", would be held back.
    // This call also leaves the cursor at "seed", which the target's cursor check relies on.
    test::await(sync::storePullPage(database, seed, {}, kNow));
}

// Every stored row reads back through the app's own row types (a value the desk cannot
// read would break every screen that lists the table).
void readsAsRows(db::AppDatabase& database)
{
    // Covers the ten tables that hold pulled rows, not the outbox or the sync state. A failure
    // aborts here instead of reaching the caller, so the message says that reading back failed and
    // not storing.
    try {
        (void)test::await(database.select(database.plans()));
        (void)test::await(database.select(database.users()));
        (void)test::await(database.select(database.members()));
        (void)test::await(database.select(database.subscriptions()));
        (void)test::await(database.select(database.subscriptionFreezes()));
        (void)test::await(database.select(database.payments()));
        (void)test::await(database.select(database.dailyEntries()));
        (void)test::await(database.select(database.checkins()));
        (void)test::await(database.select(database.expenses()));
        (void)test::await(database.select(database.cardTemplates()));
    } catch (const std::exception& e) {
        fuzz::broken(QStringLiteral("a stored row does not read back: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Gives an id in the form of the snapshot's keys: "m1" stays as it is and the number 1 becomes
// "1". Anything else gives an empty text, so a page stored with such an id fails the presence
// check unless a row really has an empty key.
QString idText(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (const std::optional<qint64> n = server::json::integerPart(v)) return QString::number(*n);
    return {};
}

}  // namespace

// The whole input is the page, with no selector byte. A page that the reader refuses ends the run
// before the database is touched.
KORVANE_FUZZ_TARGET(pull_page, "PullResponse")
{
    const auto object = fuzz::objectOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!object) return 0;
    std::optional<server::PullResponse> page;
    if (!fuzz::readsOrFormatError("PullResponse", [&] { page.emplace(server::PullResponse::fromJson(*object)); }))
        return 0;
    (void)page->toString();

    db::AppDatabase& database = fuzz::scratchDatabase();
    // Must come before the pending ids and the first snapshot are read, as both describe the state
    // this call builds.
    reset(database);
    const QSet<QString> pending = test::await(sync::pendingRowIds(database));
    // Guards the test itself: with ids missing from this set, the checks on protected rows below
    // would pass without testing them.
    fuzz::require(pending.contains(QStringLiteral("m1")) && pending.contains(QStringLiteral("p2"))
                      && pending.contains(QStringLiteral("1")),
                  QStringLiteral("the pending operations' ids were not all read"));
    const Snapshot before = snapshot(database);

    bool stored = false;
    try {
        test::await(sync::storePullPage(database, *page, pending, kNow));
        // Reached only when storing did not throw. The three expected errors leave the flag false
        // and go on to the comparison, where nothing may have changed.
        stored = true;
    } catch (const sync::SyncProtocolError&) {
    } catch (const server::FormatError&) {
    } catch (const db::DbError&) {
    } catch (const std::exception& e) {
        fuzz::broken(QStringLiteral("storing a page threw another exception: %1").arg(QString::fromUtf8(e.what())));
    }
    const Snapshot after = snapshot(database);
    if (!stored) {
        fuzz::require(after == before, QStringLiteral("a refused page left some of its rows or its cursor"));
        return 0;
    }

    readsAsRows(database);
    const std::optional<QString> cursor = test::await(db::readSyncStateValue(database, QStringLiteral("pull_cursor")));
    // A page that brings a cursor replaces the old one; a page without one must leave the "seed"
    // cursor of the reset in place.
    fuzz::require(cursor == (page->nextCursor ? page->nextCursor : std::optional<QString>(QStringLiteral("seed"))),
                  QStringLiteral("the cursor does not match the stored page"));

    // Deletions can remove rows that the checks below expect, so such a page is held only to the
    // checks already made.
    if (!page->data.value(QStringLiteral("deleted")).isEmpty()) return 0;
    // Without deletions: protected rows keep their local version, every other row is there.
    for (const QString& table : kProtected) {
        // Ids are not tied to a table here: "m1" is compared in payments and expenses as well as
        // in members. A missing row gives a null text on both sides, so a pulled payment "p2" that
        // was inserted despite its pending operation shows up as a change.
        for (const QString& id : pending) {
            fuzz::require(after[table].value(id) == before[table].value(id),
                          QStringLiteral("a row protected by a pending operation changed: %1 %2").arg(table, id));
        }
    }
    for (auto it = page->data.cbegin(); it != page->data.cend(); ++it) {
        // The page's keys are free text: names that are no known table are passed over, and so are
        // the two local tables, which a page is not expected to fill.
        if (!kTables.contains(it.key()) || it.key() == QStringLiteral("pending_ops")
            || it.key() == QStringLiteral("sync_state"))
            continue;
        for (const QJsonObject& row : it.value()) {
            const QString id = idText(row.value(QLatin1String("id")));
            // Both conditions matter. Plan 1 is in the pending set, but plans are not protected,
            // so a pulled plan 1 must still be found.
            if (kProtected.contains(it.key()) && pending.contains(id)) continue;
            // Only presence is checked, not content, so a page that repeats an id with different
            // values passes.
            fuzz::require(after[it.key()].contains(id),
                          QStringLiteral("a stored page lacks its row %1 %2").arg(it.key(), id));
        }
    }
    return 0;
}
