// The plans repository against the development server run in this process, the watched
// plan queries, the currency rewrite and its notice.
#include "subscriptions_fixture.h"

#include "app/frame/preferences_store.h"
#include "app/server/json_reading.h"
#include "app/subscriptions/data/plans_repository.h"
#include "dev_config.h"
#include "dev_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Wraps a plain value in a task for the client settings that must return one. The value is taken
// by copy, so the coroutine owns it and no caller's variable has to stay alive.
template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// Hands every request to the real client and notes its method, path and body as sent.
class RecordingClient : public server::ApiClient {
public:
    // Keeps only a reference, so the inner client must outlive this one.
    explicit RecordingClient(server::ApiClient& inner) : inner_(inner) {}
    // One entry per request in sending order, such as PATCH /plans/1 {}; a request without a body
    // ends after the path. Query parameters are not noted.
    QStringList requests;

    // The arguments are taken by value because the coroutine still needs them while it waits for
    // the inner client.
    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        QString text;
        // Text that is already encoded is kept as it is, which lets a test check the order of the
        // keys. A QJsonObject sorts its keys, so that branch cannot show the order in which they
        // were set.
        if (const auto* encoded = std::get_if<server::JsonText>(&body)) {
            text = QString::fromUtf8(encoded->json);
        } else if (const auto* object = std::get_if<QJsonObject>(&body)) {
            text = QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact));
        }
        // Noted before the request is passed on, so one that the server refuses is in the list
        // too.
        requests << QString::fromLatin1(method) + QLatin1Char(' ') + path
                        + (text.isEmpty() ? QString() : QLatin1Char(' ') + text);
        co_return co_await inner_.apiRequest(method, path, body, query);
    }
    QCoro::Task<> download(QUrl url, QString path) override { co_await inner_.download(url, path); }

private:
    server::ApiClient& inner_;
};

// Answers the plan list with whatever the test sets.
class CannedClient : public server::ApiClient {
public:
    // May be changed between calls; each request returns what it holds at that moment, whatever
    // the method or path.
    QJsonObject answer;
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString, server::ApiBody, server::Query) override
    {
        co_return answer;
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

// Runs a real server on its own thread and a real client against it, with a local database in
// between. Requests from repo pass through recorder to client, while tests that use client
// directly leave no entry in recorder. The tests change both sides and compare the stored rows.
class PlansFixture : public ::testing::Test {
protected:
    // The order matters: the server must be bound before its port goes into the client's address,
    // and the client must exist before it can log in.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.gym.currency = "EUR";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        config.users.push_back(
            {"Staff", "+963944000002", "staff", devserver::hashPassword("staff-pass-1", 1000), false});
        // Priced in SYP although the gym uses EUR, so a test can tell a currency that was kept
        // from one the server filled in.
        config.seeds.push_back({"plans",
                                {{"id", "1"},
                                 {"name", "Monthly"},
                                 {"type", "membership"},
                                 {"duration_days", "30"},
                                 {"price", "25000"},
                                 {"currency", "SYP"}}});
        // Has no currency at all, which must arrive in the local row as empty.
        config.seeds.push_back({"plans",
                                {{"id", "2"},
                                 {"name", "Day pass"},
                                 {"type", "daily"},
                                 {"duration_days", "1"},
                                 {"price", "3000"},
                                 {"audience", "male"},
                                 {"sort_order", "2"}}});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system choose a free one, so tests running side by side do not collide;
        // the chosen port is returned.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // Listening blocks until the server is stopped, so it needs its own thread.
        thread = std::thread([this] { server->listen(); });

        database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
        // The device clock says 9:00 and the server time given to the repository says 10:00. The
        // hour between them shows which clock a stamp came from.
        database->setDeviceClock([] { return utc(2026, 3, 1, 9, 0); });
        client = clientFor(ownerToken);
        recorder = std::make_unique<RecordingClient>(*client);
        // The client was built while ownerToken was still empty and reads it anew for each
        // request, so storing the token here signs it in. The login goes past the recorder, whose
        // list therefore starts out empty.
        ownerToken = await(client->login(device(), "owner-pass-1", "+963944000001")).token;
        repo = makeRepository(*recorder);
    }
    // The repository goes before the database it refers to is closed, and the server stops last.
    void TearDown() override
    {
        dropClient();
        await(database->close());
        stopServer();
    }

    static server::DeviceInfo device() { return {"desk-1", "DESK", "windows", "1.0.0"}; }
    // The token is captured by reference, so the caller's variable must outlive the client, and a
    // later change to it takes effect without building a new one.
    std::unique_ptr<server::HttpApiClient> clientFor(std::optional<QString>& token)
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return ready(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [&token] { return ready(token); };
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }
    // Works on the fixture's one database whichever client is given, so repositories for different
    // users or canned answers share the same rows. The client is held by reference and must
    // outlive the repository.
    std::shared_ptr<subscriptions::PlansRepository> makeRepository(server::ApiClient& api)
    {
        subscriptions::PlansRepository::Sources s;
        s.currentUserId = [] { return qint64(1); };
        s.serverNow = [] { return utc(2026, 3, 1, 10, 0); };
        s.deviceNow = [] { return utc(2026, 3, 1, 9, 0); };
        // Counts the calls, which lets a test tell a change queued on this device from one sent
        // straight to the server.
        s.afterWrite = [this] { ++afterWrites; };
        return std::make_shared<subscriptions::PlansRepository>(*database, api, std::move(s));
    }
    // Before the server stops, or the stop waits out the client's kept-alive connection.
    void dropClient()
    {
        // From the outside in: the repository refers to the recorder, and the recorder to the
        // client.
        repo.reset();
        recorder.reset();
        client.reset();
    }
    void stopServer()
    {
        if (server) server->stop();
        // A test may stop the server itself and TearDown then does so again; after the first join
        // the thread is no longer joinable and is skipped.
        if (thread.joinable()) thread.join();
    }

    // Sorted by id so that two snapshots can be compared row by row.
    QList<db::PlanRow> rows()
    {
        db::Query q;
        q.orderBy = QStringLiteral("id");
        return await(database->select(database->plans(), q));
    }
    db::PlanRow row(qint64 id)
    {
        for (const db::PlanRow& p : rows()) {
            if (p.id == id) return p;
        }
        // Records the failure and goes on with an empty row, so the checks that follow fail
        // instead of the test crashing.
        ADD_FAILURE() << "no plan " << id;
        return {};
    }
    // The first value of a watched query.
    template <typename T>
    T firstValue(const db::Watch<T>& watch)
    {
        // Declared before the context and the loop, so it is destroyed after them.
        std::optional<T> value;
        QObject context;
        QEventLoop loop;
        watch.listen(&context, [&](const T& v) {
            value = v;
            loop.quit();
        });
        // The value may already have come during listen. Quitting a loop that is not running has
        // no effect, so starting it then could wait for ever.
        if (!value) loop.exec();
        return *value;
    }
    static QList<qint64> ids(const QList<db::PlanRow>& plans)
    {
        QList<qint64> out;
        for (const db::PlanRow& p : plans) out << p.id;
        return out;
    }

    // Declared first and so destroyed last, after the server and the database whose files are in
    // it.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    // Must be joined before the fixture is destroyed, since destroying a running std::thread ends
    // the program.
    std::thread thread;
    int port = 0;
    std::optional<QString> ownerToken;
    std::unique_ptr<server::HttpApiClient> client;
    std::unique_ptr<RecordingClient> recorder;
    std::unique_ptr<db::AppDatabase> database;
    std::shared_ptr<subscriptions::PlansRepository> repo;
    int afterWrites = 0;
};

}  // namespace

TEST_F(PlansFixture, CreateSendsTheKeysInOrderWithoutCurrencyAndStoresTheAnswer)
{
    const server::Plan made =
        await(repo->createPlan("Evening", server::PlanType::membership, 30, 120000, server::PlanAudience::female));
    // The whole body is compared as text, so an extra key such as currency, or another order,
    // fails the test.
    EXPECT_EQ(
        recorder->requests,
        QStringList{
            R"(POST /plans {"name":"Evening","type":"membership","duration_days":30,"price":120000,"audience":"female"})"});
    // The server gives a new plan the gym's currency.
    EXPECT_EQ(made.currency, std::optional<QString>("EUR"));
    const db::PlanRow stored = row(made.id);
    EXPECT_EQ(stored.name, "Evening");
    EXPECT_EQ(stored.audience, db::PlanAudience::female);
    EXPECT_EQ(stored.currency, std::optional<QString>("EUR"));
    // Stamped by the device clock at 9:00, not by the server time of 10:00.
    EXPECT_EQ(stored.syncedAt, std::optional<db::DateTime>(utc(2026, 3, 1, 9, 0)));
    EXPECT_EQ(stored.createdAt, std::nullopt);
    EXPECT_EQ(stored.deletedAt, std::nullopt);
    // The create went straight to the server, so the hook for writes queued here is not called.
    EXPECT_EQ(afterWrites, 0);

    // The change reaches other desks through the pull.
    const server::PullResponse pulled = await(client->pullChanges(std::nullopt));
    // Read with the plain client, as another desk would see it, and not from the local database.
    QList<qint64> pulledIds;
    for (const QJsonObject& p : pulled.data.value("plans")) pulledIds << p.value("id").toInteger();
    EXPECT_TRUE(pulledIds.contains(made.id));
}

// Each field left unset in PlanChanges is left out of the body. Three calls cover no change, two
// numbers, and a text with a false flag; the false must be sent and not be taken for unset.
TEST_F(PlansFixture, UpdateSendsOnlyTheGivenKeysAndAPriceChangeIsRecorded)
{
    await(repo->updatePlan(1, server::PlanChanges{}));
    await(repo->updatePlan(1, server::PlanChanges{.price = 27000, .sortOrder = 5}));
    await(repo->updatePlan(1, server::PlanChanges{.name = QStringLiteral("Month"), .isActive = false}));
    EXPECT_EQ(recorder->requests, (QStringList{"PATCH /plans/1 {}", R"(PATCH /plans/1 {"price":27000,"sort_order":5})",
                                               R"(PATCH /plans/1 {"name":"Month","is_active":false})"}));
    // The row holds the result of all three calls: the price from the second is still there after
    // the third, which did not send one.
    const db::PlanRow stored = row(1);
    EXPECT_EQ(stored.name, "Month");
    EXPECT_EQ(stored.price, 27000);
    EXPECT_EQ(stored.sortOrder, 5);
    EXPECT_FALSE(stored.isActive);
    // Only the given keys changed: the seeded currency is still there.
    EXPECT_EQ(stored.currency, std::optional<QString>("SYP"));

    const QList<server::PriceHistory> history = await(repo->priceHistory(1));
    // Three updates but one entry: only the call that changed the price, from 25000 to 27000, is
    // recorded.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].planId, 1);
    EXPECT_EQ(history[0].oldPrice, 25000);
    EXPECT_EQ(history[0].newPrice, 27000);
    EXPECT_EQ(history[0].changedBy, 1);
    EXPECT_TRUE(history[0].changedAt.isValid());
}

TEST_F(PlansFixture, TheServerRefusesBadFieldsAndOtherRoles)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<server::Plan>(subscriptions::PlansRepository&)> call;
        server::ApiErrorCode code;
        // The key expected in the error details; empty when the error names no field, as for an
        // unknown plan.
        QString field;
    };
    const std::vector<Case> cases = {
        {"blank name",
         [](auto& r) { return r.createPlan(" ", server::PlanType::daily, 1, 100, server::PlanAudience::all); },
         server::ApiErrorCode::validationFailed, "name"},
        {"no days",
         [](auto& r) { return r.createPlan("A", server::PlanType::membership, 0, 100, server::PlanAudience::all); },
         server::ApiErrorCode::validationFailed, "duration_days"},
        {"negative price",
         [](auto& r) { return r.createPlan("A", server::PlanType::membership, 30, -1, server::PlanAudience::all); },
         server::ApiErrorCode::validationFailed, "price"},
        {"negative position", [](auto& r) { return r.updatePlan(1, server::PlanChanges{.sortOrder = -1}); },
         server::ApiErrorCode::validationFailed, "sort_order"},
        {"unknown plan", [](auto& r) { return r.updatePlan(99, server::PlanChanges{}); },
         server::ApiErrorCode::notFound, ""},
    };
    // No refresh has run in this test, so any plan stored by mistake, from a refused call or the
    // staff refresh below, shows up as a difference.
    const QList<db::PlanRow> before = rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(c.call(*repo));
            // Reached only if the call did not throw; without it an accepted request would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const server::ApiException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.details().keys(), c.field.isEmpty() ? QStringList{} : QStringList{c.field});
        }
        EXPECT_EQ(rows(), before);
    }

    // Staff may not touch plans at all; their refresh is refused quietly.
    std::optional<QString> staffToken;
    // Has its own token, so the owner's client stays signed in. Being local, it is gone before
    // TearDown stops the server.
    auto staffClient = clientFor(staffToken);
    staffToken = await(staffClient->login(device(), "staff-pass-1", "+963944000002")).token;
    auto staffRepo = makeRepository(*staffClient);
    try {
        await(staffRepo->createPlan("A", server::PlanType::daily, 1, 100, server::PlanAudience::all));
        ADD_FAILURE() << "accepted";
    } catch (const server::ApiException& e) {
        EXPECT_EQ(e.code(), server::ApiErrorCode::forbidden);
    }
    EXPECT_THROW(await(staffClient->planPriceHistory(1)), server::ApiException);
    // The refresh must not throw, although the same user's direct request above does.
    await(staffRepo->refresh());
    EXPECT_EQ(rows(), before);
}

TEST_F(PlansFixture, AnArchivedPlanStaysArchivedWhileIsActiveFollowsTheServer)
{
    await(repo->refresh());
    ASSERT_EQ(ids(rows()), (QList<qint64>{1, 2}));
    EXPECT_EQ(row(2).audience, db::PlanAudience::male);
    EXPECT_EQ(row(2).currency, std::nullopt);
    EXPECT_EQ(ids(firstValue(subscriptions::plansQuery(*database))), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(firstValue(subscriptions::activeMembershipPlansQuery(*database))), QList<qint64>{1});
    EXPECT_EQ(ids(firstValue(subscriptions::dailyPlansQuery(*database))), QList<qint64>{2});

    // Deleting works on the local row and queues an operation for the server, unlike create and
    // update, which send their request at once.
    await(repo->deletePlan(1));
    EXPECT_EQ(afterWrites, 1);
    const QList<db::PendingOpRow> ops = await(database->select(database->pendingOps(), db::Query{}));
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0].type, "plan.delete");
    EXPECT_EQ(ops[0].payload, R"({"id":1})");
    EXPECT_EQ(ops[0].performedBy, 1);
    const db::PlanRow archived = row(1);
    EXPECT_FALSE(archived.isActive);
    // The deletion is dated with the server time, 10:00, not with the device clock.
    EXPECT_EQ(archived.deletedAt, std::optional<db::DateTime>(utc(2026, 3, 1, 10, 0)));
    // Empty because the server has not confirmed this state of the row.
    EXPECT_EQ(archived.syncedAt, std::nullopt);
    EXPECT_EQ(ids(firstValue(subscriptions::plansQuery(*database))), QList<qint64>{2});
    EXPECT_EQ(ids(firstValue(subscriptions::activeMembershipPlansQuery(*database))), QList<qint64>{});
    // The lookup by id keeps archived plans, so a record that refers to one can still find it.
    EXPECT_EQ(firstValue(subscriptions::plansByIdQuery(*database)).keys().size(), 2);

    // The server has not heard of the deletion yet and still lists the plan as active.
    await(repo->refresh());
    const db::PlanRow refreshed = row(1);
    EXPECT_EQ(refreshed.deletedAt, archived.deletedAt);
    // The refresh turns isActive back on but leaves deletedAt alone. The plan stays out of the
    // list only because plansQuery goes by deletedAt; a filter on isActive alone would bring it
    // back.
    EXPECT_TRUE(refreshed.isActive);
    EXPECT_EQ(ids(firstValue(subscriptions::plansQuery(*database))), QList<qint64>{2});
}

TEST_F(PlansFixture, ARefreshThatFailsChangesNothingAndEscapesNot)
{
    await(repo->refresh());
    const QList<db::PlanRow> before = rows();
    ASSERT_EQ(before.size(), 2);

    // A plan without "type" cannot be read: the whole answer is refused.
    CannedClient canned;
    // The first plan is readable and would rename plan 1. Comparing the rows afterwards proves
    // that it was not stored before the second one failed.
    canned.answer = QJsonDocument::fromJson(R"({"data":[
        {"id":1,"name":"Renamed","type":"membership","duration_days":30,"price":1},
        {"id":7,"name":"Broken","duration_days":1,"price":5}]})")
                        .object();
    auto cannedRepo = makeRepository(canned);
    EXPECT_NO_THROW(await(cannedRepo->refresh()));
    EXPECT_EQ(rows(), before);

    // Offline: nothing answers at the server's address any more.
    dropClient();
    stopServer();
    // Uses the old port, where nothing listens now, and a token that is still set, so the
    // connection is what fails.
    client = clientFor(ownerToken);
    repo = makeRepository(*client);
    EXPECT_NO_THROW(await(repo->refresh()));
    EXPECT_EQ(rows(), before);
}

TEST_F(PlansFixture, CurrencyRewriteTouchesOnlyTheCurrencyOfPlansNotDeleted)
{
    await(repo->refresh());
    await(repo->createPlan("Quarter", server::PlanType::membership, 90, 60000, server::PlanAudience::all));
    // Done before the snapshot, so the archived row and its queued operation are part of what must
    // stay the same.
    await(repo->deletePlan(2));
    const QList<db::PlanRow> before = rows();
    const qsizetype opsBefore = await(database->select(database->pendingOps(), db::Query{})).size();
    const int writesBefore = afterWrites;

    await(repo->rewriteCurrency("USD"));
    const QList<db::PlanRow> after = rows();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i].name.toStdString());
        // Whole rows are compared, so a changed sync stamp or any other column fails as well.
        // Monthly goes from SYP to USD and Quarter from EUR to USD, while the archived Day pass
        // stays without a currency.
        db::PlanRow expected = before[i];
        if (!expected.deletedAt) expected.currency = QStringLiteral("USD");
        EXPECT_EQ(after[i], expected);
    }
    EXPECT_EQ(row(2).currency, std::nullopt);  // archived: keeps what it had
    // The rewrite is local: it queues nothing for the server and does not call the hook.
    EXPECT_EQ(await(database->select(database->pendingOps(), db::Query{})).size(), opsBefore);
    EXPECT_EQ(afterWrites, writesBefore);
}

TEST(PlansCurrencyNotice, SurvivesARestartIsReplacedAndStaysClosed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.ini");
    // A new store on the same file stands for a restart of the program.
    auto reopened = [&file] {
        auto prefs = std::make_unique<frame::PreferencesStore>(file);
        return prefs;
    };
    auto prefs = reopened();
    subscriptions::PlansCurrencyNoticeNotifier notice(*prefs);
    EXPECT_EQ(notice.state(), std::nullopt);
    await(notice.show("USD"));
    EXPECT_EQ(notice.state(), std::optional<QString>("USD"));
    await(notice.show("EUR"));
    {
        // The first store is still open here, so the notice must already be in the file once show
        // has finished, not only when the store is destroyed.
        auto restarted = reopened();
        EXPECT_EQ(subscriptions::PlansCurrencyNoticeNotifier(*restarted).state(), std::optional<QString>("EUR"));
    }
    await(notice.dismiss());
    EXPECT_EQ(notice.state(), std::nullopt);
    prefs.reset();
    auto restarted = reopened();
    // Dismissing must also reach the file, or the closed notice would come back at the next start.
    EXPECT_EQ(subscriptions::PlansCurrencyNoticeNotifier(*restarted).state(), std::nullopt);
}
