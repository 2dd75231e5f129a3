/*
 * Runs the real sync engine on a SQLite file in a temporary folder, with the network replaced by
 * an object that answers from callbacks. A test queues operations through addOps, sets onPush or
 * onPull if the default answers don't fit, awaits a pass, and then reads the tables through cells,
 * count and state and the requests through the fake's logs. Time is fixed: deviceNow drives the
 * engine, serverTime the answers, and opClock stamps the queued operations. A Gate can hold a pull
 * half-way, so that a test can act while a pass is in flight.
 */
#pragma once
// A local database, an in-process stand-in for the gym's server that records every
// request, and the sync engine between them.
#include "app/database/sync_state.h"
#include "app/sync/core/outbox.h"
#include "app/sync/engine/pull_pass.h"
#include "app/sync/engine/sync_engine.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <coroutine>

namespace korvane::test {

inline QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Holds a request until the test opens it. Awaited through wait(): QCoro copies an
// awaitable given by reference, so the waiter carries a pointer.
struct Gate {
    bool open = false;
    // Handles of suspended requests. The gate does not own them; it resumes each one once, in the
    // order of arrival.
    std::vector<std::coroutine_handle<>> waiting;
    struct Waiter {
        Gate* gate;
        // With the gate already open the request carries on without being suspended.
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    Waiter wait() { return Waiter{this}; }
    void release()
    {
        // Opened before anyone is resumed, so a coroutine that waits again goes straight through.
        // The list is moved out first because resumed code may reach the gate and change waiting
        // during the loop.
        open = true;
        auto w = std::move(waiting);
        waiting.clear();
        for (auto h : w) h.resume();
    }
};

class FakeServer : public server::ApiClient {
public:
    QDateTime serverTime = utc(2026, 3, 1, 10, 0, 0);
    // Answers a push body with the "data" object; default: every operation applied.
    std::function<QJsonObject(const QJsonObject& body)> onPush;
    // Answers a pull with the whole envelope; default: an empty last page.
    std::function<QJsonObject(const std::optional<QString>& cursor)> onPull;
    // While this is null, pulls are answered at once. The test owns the gate and must keep it
    // alive until the held pull has finished.
    Gate* pullGate = nullptr;

    QList<QJsonObject> pushBodies;
    QList<std::optional<QString>> pullCursors;
    QList<QString> pullLimits;

    QString timeText() const { return serverTime.toString(Qt::ISODateWithMs); }

    // Gives one result for each operation, in the order of the request, so a test can change a
    // single entry by its index.
    QJsonObject appliedAll(const QJsonObject& body, const QString& status = QStringLiteral("applied")) const
    {
        QJsonArray results;
        for (const QJsonValue& op : body.value(QLatin1String("ops")).toArray()) {
            results.append(QJsonObject{{"op_id", op.toObject().value(QLatin1String("op_id"))}, {"status", status}});
        }
        return QJsonObject{{"results", results}, {"server_time", timeText()}};
    }
    QJsonObject emptyPage() const
    {
        return QJsonObject{{"data", QJsonObject()},
                           {"meta", QJsonObject{{"has_more", false}, {"server_time", timeText()}}}};
    }

    // value() gives an empty object when there is no such request, so the outcome is an empty list
    // and a failed comparison instead of a crash.
    QStringList pushedOpIds(int request) const
    {
        QStringList ids;
        for (const QJsonValue& op : pushBodies.value(request).value(QLatin1String("ops")).toArray()) {
            ids << op.toObject().value(QLatin1String("op_id")).toString();
        }
        return ids;
    }
    QList<int> batchSizes() const
    {
        QList<int> sizes;
        for (const auto& b : pushBodies) sizes << int(b.value(QLatin1String("ops")).toArray().size());
        return sizes;
    }

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        if (method == "POST" && path == QStringLiteral("/sync/push")) {
            const QJsonObject b = std::get<QJsonObject>(body);
            // Logged before the answer is made, so a request whose callback throws still counts in
            // batchSizes() and pushedOpIds().
            pushBodies << b;
            const QJsonObject data = onPush ? onPush(b) : appliedAll(b);
            co_return QJsonObject{{"data", data}};
        }
        if (method == "GET" && path == QStringLiteral("/sync/pull")) {
            // Stays empty when the query has no cursor, which keeps a pull without one apart from
            // a pull with an empty one.
            std::optional<QString> cursor;
            for (const auto& [k, v] : query) {
                if (k == QStringLiteral("cursor")) cursor = v;
                if (k == QStringLiteral("limit")) pullLimits << v;
            }
            // Logged before the gate, so a test can see that the pull has arrived while it is
            // still being held.
            pullCursors << cursor;
            if (pullGate) {
                Gate::Waiter waiter = pullGate->wait();
                co_await waiter;
            }
            co_return onPull ? onPull(cursor) : emptyPage();
        }
        // Any other route fails as notFound, so a call that the tests did not foresee shows up as
        // an error.
        throw server::ApiException(server::ApiErrorCode::notFound);
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

class SyncFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")));
        makeEngine();
    }
    void TearDown() override
    {
        // The engine works on the database, so it goes first, before the database is closed.
        engine.reset();
        await(database->close());
    }

    // Builds an engine on the database and fake already in place. Calling it again replaces the
    // engine but keeps the stored data.
    void makeEngine()
    {
        sync::SyncEngine::Callbacks cb;
        cb.onSyncing = [this](bool on) { syncingLog << on; };
        cb.onResult = [this](const sync::SyncResult& r) { results << r; };
        cb.onUnauthorized = [this] { ++unauthorized; };
        // The clock callback reads deviceNow at each call, so a test can move the time without
        // building a new engine.
        engine = std::make_unique<sync::SyncEngine>(
            *database, api, []() -> QCoro::Task<QString> { co_return QStringLiteral("desk-1"); }, cb,
            [this] { return deviceNow; });
    }

    // Pending operations recorded one second apart, in this order.
    QStringList addOps(const QList<std::pair<QString, QString>>& typeAndPayload)
    {
        QStringList ids;
        std::function<void(db::Batch&)> fill = [&](db::Batch& b) {
            for (const auto& [type, payload] : typeAndPayload) {
                // Copied into the clock callback by value, since opClock moves on in the next
                // line. The clock must be set before appendOutboxOp for the operation to get its
                // own second: 08:00:00, then 08:00:01.
                const db::DateTime at = db::DateTime::fromMsUtc(opClock.toMSecsSinceEpoch());
                opClock = opClock.addSecs(1);
                database->setDeviceClock([at] { return at; });
                sync::OutboxPayload p;
                // QJsonObject iterates by sorted key, so the stored payload follows that order and
                // not the one written in the test.
                const QJsonObject o = QJsonDocument::fromJson(payload.toUtf8()).object();
                for (auto it = o.begin(); it != o.end(); ++it) p.add(it.key(), it.value());
                ids << sync::appendOutboxOp(b, *database, p, 7, type);
            }
        };
        // All operations go in as one batch, and ids is filled while it runs, so the list is
        // complete once this returns.
        await(database->batch(fill));
        return ids;
    }
    QStringList addMemberCreates(int n)
    {
        QList<std::pair<QString, QString>> list;
        // The members are named m0, m1 and so on, from 0 in each call. No local member rows are
        // added; a test that checks write-backs inserts them itself.
        for (int i = 0; i < n; ++i) {
            list.append({QStringLiteral("member.create"), QStringLiteral(R"({"id":"m%1","name":"N%1"})").arg(i)});
        }
        return addOps(list);
    }

    void exec(const QString& sql, const QList<db::SqlValue>& args = {})
    {
        const QSet<QString> none;
        await(database->customUpdate(sql, args, none));
    }
    // The cells of the first row of a query, each as text ("NULL" for none).
    QStringList cells(const QString& sql, const QList<db::SqlValue>& args = {})
    {
        const QList<db::ResultRow> rows = await(database->customSelect(sql, args));
        QStringList out;
        // No row gives an empty list, which differs from a row holding NULL, shown as the text
        // "NULL".
        if (rows.isEmpty()) return out;
        // Columns are looked up as c0, c1, c2 until one is missing. A query must alias its columns
        // this way without a gap, or the ones after the gap are dropped.
        for (int i = 0;; ++i) {
            const db::SqlValue* v = rows.first().find(QStringLiteral("c%1").arg(i));
            if (!v) break;
            if (std::holds_alternative<std::monostate>(*v))
                out << QStringLiteral("NULL");
            else if (const auto* n = std::get_if<qint64>(v))
                out << QString::number(*n);
            else if (const auto* d = std::get_if<double>(v))
                out << QString::number(*d);
            else if (const auto* s = std::get_if<QString>(v))
                out << *s;
            else
                out << QStringLiteral("<blob>");
        }
        return out;
    }
    qint64 count(const QString& table, const QString& where = QStringLiteral("1"))
    {
        // The default condition "1" is true for each row, so leaving it out counts the whole
        // table.
        const QStringList c =
            cells(QStringLiteral("SELECT COUNT(*) AS c0 FROM ") + table + QStringLiteral(" WHERE ") + where);
        return c.value(0).toLongLong();
    }
    std::optional<QString> state(const QString& key) { return await(db::readSyncStateValue(*database, key)); }

    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    FakeServer api;
    std::unique_ptr<sync::SyncEngine> engine;
    QDateTime deviceNow = utc(2026, 3, 1, 10, 0, 0);
    // Starts two hours before deviceNow and keeps moving across addOps calls, so later operations
    // are newer. Even 650 of them reach just 08:10:50, still before the pass.
    QDateTime opClock = utc(2026, 3, 1, 8, 0, 0);
    QList<bool> syncingLog;
    QList<sync::SyncResult> results;
    int unauthorized = 0;
};

}  // namespace korvane::test
