// The development server's notifications through the app's own client: paging, read
// marks, the unread count of /me, and the owner's "payment_recorded" after a staff sale.
#include "app/server/api_client.h"
#include "app/server/token_store.h"
#include "dev_config.h"
#include "dev_server.h"
#include "server/task_wait.h"
#include "support/fake_secure_store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <set>
#include <thread>

using namespace korvane::server;
using korvane::devserver::SeedNotification;
using korvane::test::FakeSecureStore;
using korvane::test::wait;

namespace {

// Runs the development server on a loopback port in a second thread and talks to it with the app's
// HttpApiClient, so requests, answers and error codes pass over real HTTP. A test fills or loads a
// configuration, starts the server on a fresh database file and signs in. The token store then
// decides who the caller is: writing another user's token switches the user while client and
// server stay the same. A raw request is used where the query string itself is under test.
constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kStaffPhone = "+963944000002";
constexpr const char* kPassword = "desk-pass-1";

korvane::devserver::DevConfig noticeConfig()
{
    korvane::devserver::DevConfig c;
    c.gym.name = "Test Gym";
    c.gym.slug = "test-gym";
    // The users share one password, so a single hash serves them all.
    const std::string hash = korvane::devserver::hashPassword(kPassword, 1000);
    c.users.push_back({"Owner", kOwnerPhone, "owner", hash, false});
    c.users.push_back({"Sara", kStaffPhone, "staff", hash, false});
    c.users.push_back({"Door", "+963944000003", "checkin", hash, false});
    // The sales pushed by the tests refer to this member and to the plan below by id, so m1 and 1
    // must stay in step with those payloads.
    c.seeds.push_back({"members", {{"id", "m1"}, {"name", "Rami"}}});
    c.seeds.push_back(
        {"plans", {{"id", "1"}, {"name", "Month"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "100"}}});
    return c;
}

// Builds one seed whose title repeats its key, which lets tests recognise a row by its title. The
// time is handed over as text: a full UTC time, "now", or an offset such as "now-2h". The phone
// must belong to a configured user, or the server refuses to start.
SeedNotification notice(const std::string& key, const std::string& phone, const std::string& createdAt,
                        bool read = false)
{
    SeedNotification n;
    n.key = key;
    n.userPhone = phone;
    n.type = "sync";
    n.title = key;
    n.body = "";
    n.read = read;
    n.createdAt = createdAt;
    return n;
}

class NoticeServerTest : public ::testing::Test {
protected:
    // Call it once per test and before signIn, which needs the client made here. A second call
    // would assign to a thread that is still joinable, which ends the process.
    void start(korvane::devserver::DevConfig config)
    {
        server = std::make_unique<korvane::devserver::DevServer>(std::move(config),
                                                                 dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free port, so parallel runs do not collide. Binding
        // happens before the thread starts because the client's address needs the real number.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });
        ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("0c9a4b1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d"); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        // The token is fetched through the store and not copied into the configuration, so signIn
        // can change the user without building a new client.
        c.token = [this] { return tokens.read(); };
        client = std::make_unique<HttpApiClient>(std::move(c));
    }

    // Signs in on the shared client; returns the token for raw requests.
    std::string signIn(const char* phone)
    {
        const QString token = wait(client->login(device, kPassword, phone)).token;
        wait(tokens.write(token));
        return token.toStdString();
    }

    // Sends a GET past the app's client, so that odd queries reach the server unchanged. The
    // status is -1 when no answer came, and a body that is not JSON gives a discarded value
    // instead of an exception.
    nlohmann::json rawGet(const std::string& token, const std::string& pathAndQuery, int* status)
    {
        httplib::Client http("127.0.0.1", port);
        const auto res = http.Get("/api/v1" + pathAndQuery, {{"Authorization", "Bearer " + token}});
        *status = res ? res->status : -1;
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    }

    // Builds any kind of operation, check-ins included, with the present as its device time.
    // performedBy is the server's user id, which a test learns from a login.
    SyncOp sale(const char* opId, const char* type, qint64 performedBy, QJsonObject payload)
    {
        SyncOp op;
        op.opId = QString::fromLatin1(opId);
        op.type = QString::fromLatin1(type);
        op.deviceTime = QDateTime::currentDateTimeUtc();
        op.performedBy = performedBy;
        op.payload = std::move(payload);
        return op;
    }

    // The order matters. The client goes first, while the token store it reads still exists:
    // members are destroyed in reverse order, so the store would otherwise go before it. Then stop
    // makes listen return, and only after that can join finish. The checks cover a test in which
    // start was not reached or failed early.
    void TearDown() override
    {
        client.reset();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // The id equals the one the client's deviceId callback returns, so logins, pushes and other
    // requests name the same device.
    const DeviceInfo device{"0c9a4b1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d", "DESK-1", "windows", "1.0.0"};
    QTemporaryDir dir;
    std::unique_ptr<korvane::devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<HttpApiClient> client;
    // The token store is constructed from this object, so it must be declared first.
    FakeSecureStore secure;
    SecureTokenStore tokens{secure};
};

// Returns the code of the ApiException that the call throws; other exceptions pass through and
// fail the test. If nothing is thrown, the failure is already recorded and the returned code is
// only a filler.
ApiErrorCode failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ApiException& e) {
        return e.code();
    }
    ADD_FAILURE() << "expected ApiException";
    return ApiErrorCode::server;
}

}  // namespace

// 120 notifications, threes of them at the same instant: three pages of the app's 50 give
// every one once, newest first (the higher id first on a tie), and the last page ends.
TEST_F(NoticeServerTest, PagesGiveEveryNotificationOnceNewestFirst)
{
    auto config = noticeConfig();
    // Time rises with i: 72 entries fill the 24 hours of day 1, and i = 72 starts day 2 at hour 0.
    // The last one, i = 119, gets day 2 and hour 39 % 24 = 15.
    for (int i = 0; i < 120; ++i) {
        char at[32];
        // Threes share their time, so each page ends inside such a group.
        std::snprintf(at, sizeof at, "2026-11-%02dT%02d:00:00.000Z", 1 + i / 72, (i / 3) % 24);
        config.notifications.push_back(notice("n" + std::to_string(i), kOwnerPhone, at));
    }
    config.notifications.push_back(notice("staff-only", kStaffPhone, "now"));
    start(config);
    signIn(kOwnerPhone);

    QList<UserNotification> all;
    std::optional<QString> cursor;
    QList<qsizetype> sizes;
    // The limit of five ends the loop even if the server never reports a last page; the check of
    // the sizes then fails.
    for (int page = 0; page < 5; ++page) {
        const NotificationsPage p = wait(client->listNotifications(cursor));
        sizes << p.items.size();
        all << p.items;
        // The two must agree, since a page that promises more without a cursor would send the loop
        // back to the first page.
        EXPECT_EQ(p.hasMore, p.nextCursor.has_value());
        if (!p.hasMore) break;
        cursor = p.nextCursor;
    }
    // With groups of three, 50 = 16 × 3 + 2 and 100 = 33 × 3 + 1, so both page breaks split a
    // group. A cursor that held the time alone would lose or repeat entries there.
    EXPECT_EQ(sizes, (QList<qsizetype>{50, 50, 20}));
    std::set<qint64> ids;
    for (int i = 0; i < all.size(); ++i) {
        ids.insert(all[i].id);
        EXPECT_NE(all[i].title, "staff-only");
        if (i > 0) {
            const bool ordered = all[i - 1].createdAt > all[i].createdAt
                                 || (all[i - 1].createdAt == all[i].createdAt && all[i - 1].id > all[i].id);
            EXPECT_TRUE(ordered) << i;
        }
    }
    // The sizes add up to 120, so 120 different ids mean that nothing came twice.
    EXPECT_EQ(ids.size(), 120u);
}

TEST_F(NoticeServerTest, LimitIsCappedAndBadQueriesAreRefused)
{
    auto config = noticeConfig();
    // More than the cap of 100, so that limit=500 shows the cap at work and not merely the end of
    // the list.
    for (int i = 0; i < 110; ++i) config.notifications.push_back(notice("n" + std::to_string(i), kOwnerPhone, "now"));
    start(config);
    const std::string token = signIn(kOwnerPhone);

    struct Case {
        std::string query;
        int status;
        size_t items;
    };
    // A missing limit means 50 and one that is too large is lowered to 100 without an error, while
    // zero, negative or non-numeric limits and unreadable cursors get 422. The item count matters
    // only for status 200.
    const Case cases[] = {
        {"", 200, 50},
        {"?limit=3", 200, 3},
        {"?limit=100", 200, 100},
        {"?limit=500", 200, 100},
        {"?limit=0", 422, 0},
        {"?limit=-1", 422, 0},
        {"?limit=ten", 422, 0},
        {"?cursor=not-a-cursor", 422, 0},
        {"?cursor=7a7a", 422, 0},
    };
    for (const Case& c : cases) {
        int status = 0;
        const auto body = rawGet(token, "/notifications" + c.query, &status);
        EXPECT_EQ(status, c.status) << c.query;
        if (status == 200) {
            EXPECT_EQ(body["data"].size(), c.items) << c.query;
        }
    }
}

TEST_F(NoticeServerTest, ReadMarksChangeTheUnreadCountOfMe)
{
    auto config = noticeConfig();
    config.notifications.push_back(notice("a", kOwnerPhone, "now-3h"));
    config.notifications.push_back(notice("b", kOwnerPhone, "now-2h"));
    // Already read from the start, so the unread count begins at 2 and not 3.
    config.notifications.push_back(notice("c", kOwnerPhone, "now-1h", true));
    start(config);
    signIn(kOwnerPhone);
    EXPECT_EQ(wait(client->fetchMe()).notificationsUnread, 2);

    const QList<UserNotification> items = wait(client->listNotifications(std::nullopt)).items;
    ASSERT_EQ(items.size(), 3);
    // Newest first gives c, b, a, so the middle one is b.
    const UserNotification b = items[1];
    ASSERT_EQ(b.title, "b");
    const UserNotification marked = wait(client->markNotificationRead(b.id));
    ASSERT_TRUE(marked.readAt.has_value());
    EXPECT_EQ(marked.id, b.id);
    EXPECT_EQ(wait(client->fetchMe()).notificationsUnread, 1);
    // A second mark keeps the first read time.
    EXPECT_EQ(wait(client->markNotificationRead(b.id)).readAt, marked.readAt);

    wait(client->markAllNotificationsRead());
    EXPECT_EQ(wait(client->fetchMe()).notificationsUnread, 0);
    for (const UserNotification& n : wait(client->listNotifications(std::nullopt)).items)
        EXPECT_TRUE(n.readAt.has_value()) << n.title.toStdString();
}

// Another user's notification is unknown to the caller: it can neither be read nor marked,
// and "read all" leaves it alone.
TEST_F(NoticeServerTest, AnotherUsersNotificationIsNotFound)
{
    auto config = noticeConfig();
    config.notifications.push_back(notice("owner's", kOwnerPhone, "now"));
    start(config);
    signIn(kOwnerPhone);
    // value(0) gives a default item for an empty list, where an index would be out of range; the
    // check below then stops the test.
    const qint64 ownersId = wait(client->listNotifications(std::nullopt)).items.value(0).id;
    ASSERT_GT(ownersId, 0);

    signIn(kStaffPhone);
    EXPECT_TRUE(wait(client->listNotifications(std::nullopt)).items.isEmpty());
    EXPECT_EQ(failureOf([&] { wait(client->markNotificationRead(ownersId)); }), ApiErrorCode::notFound);
    // An id that nobody has must give the same answer as another user's id, so the caller cannot
    // tell the two apart.
    EXPECT_EQ(failureOf([&] { wait(client->markNotificationRead(ownersId + 1000)); }), ApiErrorCode::notFound);
    wait(client->markAllNotificationsRead());

    signIn(kOwnerPhone);
    EXPECT_EQ(wait(client->fetchMe()).notificationsUnread, 1);
    EXPECT_FALSE(wait(client->listNotifications(std::nullopt)).items.value(0).readAt.has_value());
}

// The owner hears of what staff sold, once per sale, and not of their own sales.
TEST_F(NoticeServerTest, StaffSalesTellTheOwner)
{
    start(noticeConfig());
    // These logins only fetch the user ids for performedBy. Their tokens are not stored, so signIn
    // is still needed before a push.
    const qint64 ownerId = wait(client->login(device, kPassword, kOwnerPhone)).user.id;
    const qint64 staffId = wait(client->login(device, kPassword, kStaffPhone)).user.id;
    const QJsonObject subscription{
        {"id", "s1"}, {"member_id", "m1"}, {"plan_id", 1}, {"payment", QJsonObject{{"id", "p1"}, {"amount", 100}}}};
    // A drop-in has no member, which is why the data expected for p2 below lacks member_id.
    const QJsonObject dropIn{{"id", "d1"}, {"plan_id", 1}, {"payment", QJsonObject{{"id", "p2"}, {"amount", 30}}}};
    const QJsonObject ownersSale{
        {"id", "s2"}, {"member_id", "m1"}, {"plan_id", 1}, {"payment", QJsonObject{{"id", "p3"}, {"amount", 100}}}};
    // No payment here, so this operation must not raise a notification.
    const QJsonObject checkin{{"id", "c1"}, {"member_id", "m1"}};

    signIn(kStaffPhone);
    const QList<SyncOp> staffOps{
        sale("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e01", "subscription.create", staffId, subscription),
        sale("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e02", "daily_entry.create", staffId, dropIn),
        sale("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e03", "checkin.create", staffId, checkin)};
    wait(client->pushOps(device.id, staffOps, QDateTime::currentDateTimeUtc()));
    // The same batch again (a retry): duplicates tell nobody twice.
    wait(client->pushOps(device.id, staffOps, QDateTime::currentDateTimeUtc()));
    // Still signed in as staff: the seller gets no notice of their own sale.
    EXPECT_TRUE(wait(client->listNotifications(std::nullopt)).items.isEmpty());

    signIn(kOwnerPhone);
    wait(client->pushOps(device.id,
                         {sale("9d0c8f7e-1a2b-4c3d-8e9f-0a1b2c3d4e04", "subscription.create", ownerId, ownersSale)},
                         QDateTime::currentDateTimeUtc()));

    const QList<UserNotification> items = wait(client->listNotifications(std::nullopt)).items;
    // Three staff operations sent twice and one sale by the owner leave just two notices, for p1
    // and p2.
    ASSERT_EQ(items.size(), 2);
    // Keyed by payment id, so the checks do not depend on the order of two notices made at almost
    // the same time.
    QMap<QString, QMap<QString, QString>> dataByPayment;
    for (const UserNotification& n : items) {
        EXPECT_EQ(n.type, "payment_recorded");
        EXPECT_FALSE(n.readAt.has_value());
        EXPECT_FALSE(n.title.isEmpty());
        dataByPayment.insert(n.data.value("payment_id"), n.data);
    }
    EXPECT_EQ(dataByPayment.value("p1"), (QMap<QString, QString>{{"payment_id", "p1"}, {"member_id", "m1"}}));
    EXPECT_EQ(dataByPayment.value("p2"), (QMap<QString, QString>{{"payment_id", "p2"}}));
    EXPECT_EQ(wait(client->fetchMe()).notificationsUnread, 2);
}

// The shipped configuration starts the demo owner with one notification of each kind the
// app draws, links inside the app and out of it, some read; a bad section stops the start.
TEST_F(NoticeServerTest, ShippedConfigurationSeedsEveryKind)
{
    auto config = korvane::devserver::loadConfig(KORVANE_DEVSERVER_CONFIG);
    start(config);
    // The shipped file has its own password for the owner, so signIn, which uses the test
    // password, does not fit here.
    wait(tokens.write(wait(client->login(device, "korvane-owner", kOwnerPhone)).token));
    const NotificationsPage page = wait(client->listNotifications(std::nullopt));
    std::set<QString> types;
    bool route = false, url = false;
    int unread = 0;
    for (const UserNotification& n : page.items) {
        types.insert(n.type);
        route = route || n.data.contains("route");
        url = url || n.data.value("url").startsWith("https://");
        unread += !n.readAt.has_value();
    }
    for (const char* type : {"payment_recorded", "expiring_soon", "subscriptions_expiring", "whatsapp_disconnected",
                             "whatsapp_banned", "payment_reversed", "custom_price", "sync_stale", "sync"})
        EXPECT_TRUE(types.count(QString::fromLatin1(type))) << type;
    EXPECT_TRUE(route);
    EXPECT_TRUE(url);
    EXPECT_GT(unread, 0);
    // Together with the line above, this proves that the seeds hold both read and unread ones.
    EXPECT_LT(unread, page.items.size());
    // The count of /me covers all notifications and the loop only the first page, so this holds
    // while the shipped seeds fit on one page.
    EXPECT_EQ(wait(client->fetchMe()).notificationsUnread, unread);

    struct Bad {
        std::string field;
        std::string value;
    };
    // One fault at a time in an otherwise valid seed: a phone that no configured user has, data
    // that is a JSON list and not an object, and a time in no accepted form.
    for (const Bad& b : {Bad{"user", "+963900000000"}, Bad{"data", "[1]"}, Bad{"created_at", "yesterday"}}) {
        auto bad = noticeConfig();
        SeedNotification n = notice("notification.bad", kOwnerPhone, "now");
        if (b.field == "user") n.userPhone = b.value;
        if (b.field == "data") n.data = b.value;
        if (b.field == "created_at") n.createdAt = b.value;
        bad.notifications.push_back(n);
        QTemporaryDir other;
        // The constructor itself must throw, before any port is bound, so neither start nor a
        // thread is needed.
        EXPECT_THROW(korvane::devserver::DevServer(bad, other.filePath("x.sqlite").toStdString()), std::runtime_error)
            << b.field;
    }
}
