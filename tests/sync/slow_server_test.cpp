// A server slower than the client's time-outs: the pass fails as a network failure,
// the outbox stays as it was, and a later pass converges.
#include "sync_fixture.h"

#include "app/server/api_client.h"

#include <httplib.h>

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace slow_server_test {

// The client and the engine take callbacks that return tasks. The value is passed by copy, so it
// lives in the coroutine itself and does not depend on the caller's temporary.
template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

TEST(SyncSlowServer, PastTheTimeOutsNothingIsLostAndALaterPassConverges)
{
    // The handlers run on the HTTP server's threads while the test reads and changes these from
    // its own, hence the atomics.
    std::atomic<int> pushes{0};
    std::atomic<bool> slow{true};
    httplib::Server http;
    http.Post("/api/v1/sync/push", [&](const httplib::Request& req, httplib::Response& res) {
        ++pushes;
        // 1500 ms is five times the client's 300 ms limit, so the client gives up first. The
        // handler still runs to its end and answers "applied", which the client does not get to
        // see.
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        QJsonArray results;
        for (const QJsonValue& op : body.value(QLatin1String("ops")).toArray()) {
            results.append(QJsonObject{{"op_id", op.toObject().value(QLatin1String("op_id"))}, {"status", "applied"}});
        }
        const QJsonObject answer{
            {"data", QJsonObject{{"results", results}, {"server_time", "2026-03-01T10:00:00.000Z"}}}};
        res.set_content(QJsonDocument(answer).toJson().toStdString(), "application/json");
    });
    http.Get("/api/v1/sync/pull", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"data":{},"meta":{"has_more":false,"server_time":"2026-03-01T10:00:00.000Z"}})",
                        "application/json");
    });
    // Binding before the thread starts gives the port number the client needs, and letting the
    // system choose it avoids a clash with a port in use.
    const int port = http.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { http.listen_after_bind(); });

    QTemporaryDir dir;
    {
        auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")));
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.http.receiveTimeoutMs = 300;
        c.http.sendTimeoutMs = 300;
        c.http.connectTimeoutMs = 300;
        c.deviceId = [] { return ready(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [] { return ready(std::optional<QString>(QStringLiteral("t"))); };
        c.onUnauthorized = [] {};
        server::HttpApiClient client(std::move(c));
        // The engine works on the database and the client, so it is declared after both and is
        // destroyed before them.
        sync::SyncEngine engine(*database, client, [] { return ready(QStringLiteral("desk-1")); }, {});

        std::function<void(db::Batch&)> fill = [&](db::Batch& b) {
            sync::OutboxPayload p;
            p.add(QStringLiteral("id"), QStringLiteral("c1"));
            sync::appendOutboxOp(b, *database, p, 1, QStringLiteral("checkin.create"));
        };
        await(database->batch(fill));

        EXPECT_EQ(await(engine.sync()), sync::SyncResult::failed(server::ApiErrorCode::network));
        const QList<db::PendingOpRow> kept = await(database->select(database->pendingOps()));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].state, db::PendingOpState::pending);
        // A time-out is not counted as an attempt, so the operation is exactly as it was before
        // the pass.
        EXPECT_EQ(kept[0].attempts, 0);

        slow = false;
        EXPECT_TRUE(await(engine.sync()).ok);
        EXPECT_TRUE(await(database->select(database->pendingOps())).isEmpty());
        // The handler counts on entry, before it sleeps, so the timed-out push is included: one
        // for each pass, with no hidden retry inside the first.
        EXPECT_EQ(pushes.load(), 2);
        client.close();
        await(database->close());
    }
    // stop() makes listen_after_bind() return, without which join() would wait forever. The join
    // is needed because destroying a running std::thread ends the process.
    http.stop();
    serving.join();
}

}  // namespace slow_server_test
