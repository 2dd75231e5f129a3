// Two desks, each with its own local database, against one development server: what
// one records reaches the other through a push and a pull.
#include "sync_fixture.h"

#include "app/server/api_client.h"
#include "dev_config.h"
#include "dev_server.h"

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Wraps a plain value in a task for callbacks that must return one. The value is taken by copy, so
// it lives in the coroutine's frame and not in the caller's.
template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// The engine is built on references to the database and the client, so it is declared last and
// destroyed first. The client's token callback refers back to this struct, so a Desk must stay at
// its address once openDesk() has run.
struct Desk {
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<server::HttpApiClient> client;
    std::optional<QString> token;
    std::unique_ptr<sync::SyncEngine> engine;
};

// Gives each test a fresh server on its own thread and two desks logged in as the same owner under
// different device ids. Tests then either record() a change and run the desk's engine, or push
// operations straight through its client, and read the outcome with column().
class SyncDesks : public ::testing::Test {
public:
    void SetUp() override
    {
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        // The phone number and password must match those openDesk() logs in with.
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        // Rows that others refer to come first: the plans and the member, then the subscription
        // that names both by id.
        config.seeds.push_back(
            {"plans",
             {{"id", "1"}, {"name", "Monthly"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "25000"}}});
        config.seeds.push_back(
            {"plans",
             {{"id", "2"}, {"name", "Day pass"}, {"type", "daily"}, {"duration_days", "1"}, {"price", "3000"}}});
        config.seeds.push_back(
            {"members", {{"id", "seed-m1"}, {"name", "Rami"}, {"phone", "+963944555001"}, {"joined_at", "now-40d"}}});
        // The dates are relative to the current day, so the subscription is running whenever the
        // test is run: from 5 days ago to 25 days ahead is 30 days, the length of plan 1. The test
        // below relies on this when it expects the status "active".
        config.seeds.push_back({"subscriptions",
                                {{"id", "seed-s1"},
                                 {"member_id", "seed-m1"},
                                 {"plan_id", "1"},
                                 {"price_paid", "25000"},
                                 {"list_price", "25000"},
                                 {"starts_at", "now-5d"},
                                 {"ends_at", "now+25d"}}});
        server =
            std::make_unique<devserver::DevServer>(config, dir.filePath(QStringLiteral("dev.sqlite")).toStdString());
        // Port 0 lets the system pick a free port, so test programs running side by side don't
        // collide. The desks need the returned number for their base URL.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen() holds its thread while it serves, so it can't run on the test's own. The desks
        // are opened after this, since openDesk() logs in and needs an answer.
        thread = std::thread([this] { server->listen(); });
        for (int i = 0; i < 2; ++i) openDesk(desks[i], i);
    }
    // Runs even when an ASSERT in SetUp() failed, hence the checks for a database that was not
    // opened and a thread that was not started. The engine goes before the database and client it
    // refers to. The server stops after the desks are gone, and the join must follow the stop,
    // because destroying a std::thread that is still joinable ends the program.
    void TearDown() override
    {
        for (auto& d : desks) {
            d.engine.reset();
            if (d.database) await(d.database->close());
            d.client.reset();
        }
        server->stop();
        if (thread.joinable()) thread.join();
    }

    void openDesk(Desk& d, int index)
    {
        d.database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk%1/plovest.sqlite").arg(index)));
        QDir().mkpath(dir.filePath(QStringLiteral("desk%1").arg(index)));
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        const QString deviceId = QStringLiteral("desk-%1").arg(index);
        // The id is captured by copy because the client and the engine go on calling for it after
        // openDesk() has returned.
        c.deviceId = [deviceId] { return ready(deviceId); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        // Captured by reference so that the client sees the token that the login below stores.
        // Until then the callback gives nullopt. A copy would stay empty for good.
        c.token = [&d] { return ready(d.token); };
        c.onUnauthorized = [] {};
        d.client = std::make_unique<server::HttpApiClient>(std::move(c));
        const server::DeviceInfo info{deviceId, QStringLiteral("DESK"), QStringLiteral("windows"),
                                      QStringLiteral("1.0.0")};
        // The password comes before the phone number here. Both are plain strings, so a swap would
        // compile and fail at the login.
        d.token = await(d.client->login(info, QStringLiteral("owner-pass-1"), QStringLiteral("+963944000001"))).token;
        d.engine = std::make_unique<sync::SyncEngine>(
            *d.database, *d.client, [deviceId] { return ready(deviceId); }, sync::SyncEngine::Callbacks{});
    }

    // A local write and its outbox row in one transaction, as the desk's writers do.
    void record(Desk& d, const QString& insertSql, const QString& type, const QString& payload)
    {
        std::function<void(db::Batch&)> fill = [&](db::Batch& b) {
            // Both tables are named whichever one the statement writes to, so the helper serves
            // members and check-ins alike.
            b.customStatement(insertSql, {}, {QStringLiteral("members"), QStringLiteral("checkins")});
            sync::OutboxPayload p;
            // QJsonObject keeps its keys sorted, so the fields are added in that order and not as
            // written in the literal. Text that doesn't parse gives an empty object, and the
            // operation would go out without fields and without an error here.
            const QJsonObject o = QJsonDocument::fromJson(payload.toUtf8()).object();
            for (auto it = o.begin(); it != o.end(); ++it) p.add(it.key(), it.value());
            sync::appendOutboxOp(b, *d.database, p, 1, type);
        };
        // `fill` refers to the parameters and locals of this call, which is sound because the
        // batch is awaited before record() returns.
        await(d.database->batch(fill));
    }
    // Reads the value named c0 from each row, so queries must alias their result to it. Integers
    // become decimal text, so COUNT(*) can be compared with "0". A value that is neither text nor
    // an integer reads as "NULL".
    QStringList column(Desk& d, const QString& sql)
    {
        QStringList out;
        for (const db::ResultRow& r : await(d.database->customSelect(sql))) {
            const db::SqlValue v = r.value(u"c0");
            if (const auto* s = std::get_if<QString>(&v))
                out << *s;
            else if (const auto* n = std::get_if<qint64>(&v))
                out << QString::number(*n);
            else
                out << QStringLiteral("NULL");
        }
        return out;
    }

    // Declared first, so the folder is removed after the desks and the server that keep their
    // files in it.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    Desk desks[2];
};

TEST_F(SyncDesks, AMemberAndACheckInReachTheOtherDesk)
{
    Desk& a = desks[0];
    Desk& b = desks[1];
    // Both desks start with the seeded gym.
    for (Desk* d : {&a, &b}) {
        ASSERT_TRUE(await(d->engine->sync()).ok);
        EXPECT_EQ(column(*d, QStringLiteral("SELECT name AS c0 FROM plans ORDER BY id")),
                  (QStringList{"Monthly", "Day pass"}));
        EXPECT_EQ(column(*d, QStringLiteral("SELECT type AS c0 FROM plans ORDER BY id")),
                  (QStringList{"membership", "daily"}));
        EXPECT_EQ(column(*d, QStringLiteral("SELECT member_id || ' ' || status AS c0 FROM subscriptions")),
                  QStringList{"seed-m1 active"});
        EXPECT_EQ(column(*d, QStringLiteral("SELECT name AS c0 FROM members")), QStringList{"Rami"});
    }

    // The new member starts with the provisional number T-1 and the flag 1. The flag stays local:
    // the payload has the number but not is_provisional_number.
    record(a,
           QStringLiteral(
               "INSERT INTO members (id, membership_number, is_provisional_number, name, phone, joined_at) VALUES "
               "('m-new', 'T-1', 1, 'Huda', '+963944555002', '2026-03-01T08:00:00.000Z')"),
           QStringLiteral("member.create"),
           QStringLiteral(R"({"id":"m-new","membership_number":"T-1","name":"Huda","phone":"+963944555002",)"
                          R"("joined_at":"2026-03-01T08:00:00.000Z"})"));
    ASSERT_TRUE(await(a.engine->sync()).ok);
    const QStringList numberOnA = column(
        a, QStringLiteral(
               "SELECT membership_number || ' ' || is_provisional_number AS c0 FROM members WHERE id = 'm-new'"));
    // Fatal, because the lines below index element 0.
    ASSERT_EQ(numberOnA.size(), 1);
    // The sync must have replaced the row's number and flag together. "T-1 1" would mean that the
    // row is untouched, and the ending " 0" shows that the number is no longer provisional. The
    // number itself isn't fixed here, just compared with what desk B receives.
    EXPECT_NE(numberOnA[0], QStringLiteral("T-1 1"));
    EXPECT_TRUE(numberOnA[0].endsWith(QStringLiteral(" 0")));

    ASSERT_TRUE(await(b.engine->sync()).ok);
    EXPECT_EQ(column(b, QStringLiteral("SELECT name || ' ' || membership_number || ' ' || is_provisional_number AS c0 "
                                       "FROM members WHERE id = 'm-new'")),
              QStringList{QStringLiteral("Huda ") + numberOnA[0]});

    // A check-in at desk B for the seeded member with a subscription reaches desk A.
    record(b,
           QStringLiteral(
               "INSERT INTO checkins (id, member_id, subscription_id, checked_in_at, method, result, performed_by) "
               "VALUES ('c-1', 'seed-m1', 'seed-s1', '2026-03-01T09:00:00.000Z', 'qr', 'allowed', 1)"),
           QStringLiteral("checkin.create"),
           QStringLiteral(R"({"id":"c-1","member_id":"seed-m1","subscription_id":"seed-s1",)"
                          R"("checked_in_at":"2026-03-01T09:00:00.000Z","method":"qr","result":"allowed"})"));
    // The order matters: desk B has to push its check-in before desk A pulls, or A would find
    // nothing new.
    ASSERT_TRUE(await(b.engine->sync()).ok);
    ASSERT_TRUE(await(a.engine->sync()).ok);
    EXPECT_EQ(
        column(a, QStringLiteral("SELECT member_id || ' ' || result || ' ' || checked_in_at AS c0 FROM checkins")),
        QStringList{"seed-m1 allowed 2026-03-01T09:00:00.000Z"});
    // Each desk recorded one operation, so a count of 0 shows that the accepted ones leave the
    // queue and aren't sent again.
    for (Desk* d : {&a, &b}) {
        EXPECT_EQ(column(*d, QStringLiteral("SELECT COUNT(*) AS c0 FROM pending_ops")), QStringList{"0"});
    }
}

TEST_F(SyncDesks, ARepeatedOperationIsADuplicateAndAppliedOnce)
{
    Desk& a = desks[0];
    server::SyncOp op;
    // The operation goes through the client and not through record(), which lets the test set the
    // id and send the same one twice.
    op.opId = QStringLiteral("0b6f3a52-3c1e-4a8e-9d0f-2f6a1b7c9e01");
    op.type = QStringLiteral("member.create");
    op.deviceTime = utc(2026, 3, 1, 8, 0);
    op.performedBy = 1;
    op.payload = QJsonObject{{"id", "m-x"}, {"name", "Nour"}};
    const QList<server::SyncOp> ops{op};
    const server::PushResponse first = await(a.client->pushOps(QStringLiteral("desk-0"), ops, utc(2026, 3, 1, 8, 0)));
    // Nothing but the last argument differs, by one minute, so a later sending time must not make
    // the operation new.
    const server::PushResponse again = await(a.client->pushOps(QStringLiteral("desk-0"), ops, utc(2026, 3, 1, 8, 1)));
    ASSERT_EQ(first.results.size(), 1);
    ASSERT_EQ(again.results.size(), 1);
    EXPECT_EQ(first.results[0].status, server::OpStatus::applied);
    EXPECT_EQ(again.results[0].status, server::OpStatus::duplicate);
    // A desk that missed the first answer gets the same adjustments from the second.
    EXPECT_EQ(again.results[0].adjusted, first.results[0].adjusted);

    // A second member with the same phone is refused as a duplicate of the first.
    op.opId = QStringLiteral("0b6f3a52-3c1e-4a8e-9d0f-2f6a1b7c9e02");
    // The id is new, so this can't count as a repeat. The phone number is the one seeded for Rami,
    // which is why the existing member reported below is seed-m1 and not m-x, who has no phone.
    op.payload = QJsonObject{{"id", "m-y"}, {"name", "Nour 2"}, {"phone", "+963944555001"}};
    const QList<server::SyncOp> dup{op};
    const server::PushResponse refused = await(a.client->pushOps(QStringLiteral("desk-0"), dup, utc(2026, 3, 1, 8, 2)));
    ASSERT_EQ(refused.results.size(), 1);
    // The status is rejected and the word "duplicate" is the reason. That differs from
    // OpStatus::duplicate above, which marks an operation already applied.
    EXPECT_EQ(refused.results[0].status, server::OpStatus::rejected);
    EXPECT_EQ(refused.results[0].reason, QStringLiteral("duplicate"));
    EXPECT_EQ(refused.results[0].existingMemberId, QStringLiteral("seed-m1"));

    // Desk A has no local row for m-x, as the pushes went round its database. The pull brings it
    // in, once despite two pushes.
    ASSERT_TRUE(await(a.engine->sync()).ok);
    EXPECT_EQ(column(a, QStringLiteral("SELECT COUNT(*) AS c0 FROM members WHERE id = 'm-x'")), QStringList{"1"});
}

TEST_F(SyncDesks, PagesOfTheServerFollowTheCursor)
{
    // More rows than one page: the pull asks again with the server's cursor.
    Desk& a = desks[0];
    QList<server::SyncOp> ops;
    for (int i = 0; i < 620; ++i) {
        server::SyncOp op;
        op.opId = QStringLiteral("op-%1").arg(i);
        op.type = QStringLiteral("member.create");
        op.deviceTime = utc(2026, 3, 1, 8, 0);
        op.performedBy = 1;
        // No phone is given, so the members don't clash with one another over it.
        op.payload = QJsonObject{{"id", QStringLiteral("bulk-%1").arg(i)}, {"name", QStringLiteral("M%1").arg(i)}};
        ops << op;
    }
    await(a.client->pushOps(QStringLiteral("desk-0"), ops, utc(2026, 3, 1, 8, 0)));
    ASSERT_TRUE(await(a.engine->sync()).ok);
    // The 620 pushed members and the seeded Rami make 621. A pull that stopped after its first
    // page would give fewer.
    EXPECT_EQ(column(a, QStringLiteral("SELECT COUNT(*) AS c0 FROM members")), QStringList{"621"});
    const std::optional<QString> cursor = await(db::readSyncStateValue(*a.database, QStringLiteral("pull_cursor")));
    ASSERT_TRUE(cursor.has_value());

    // Deleting a member reaches the desk as a "deleted" entry after the cursor.
    server::SyncOp del;
    del.opId = QStringLiteral("op-del");
    del.type = QStringLiteral("member.delete");
    // The same device time as the creations, so the deletion has to take effect without looking
    // newer by the desk's clock.
    del.deviceTime = utc(2026, 3, 1, 8, 0);
    del.performedBy = 1;
    del.payload = QJsonObject{{"id", "bulk-3"}};
    const QList<server::SyncOp> dels{del};
    await(a.client->pushOps(QStringLiteral("desk-0"), dels, utc(2026, 3, 1, 8, 0)));
    // This second pull goes on from the stored cursor. The row is already on the desk, so it goes
    // away only if the deletion itself is sent.
    ASSERT_TRUE(await(a.engine->sync()).ok);
    EXPECT_EQ(column(a, QStringLiteral("SELECT COUNT(*) AS c0 FROM members WHERE id = 'bulk-3'")), QStringList{"0"});
}

}  // namespace
