// The notifications screen against the development server run in this process: the
// refresh on opening, "Show more" to the last page, the caption over saved rows while no
// refresh has worked, a tapped row, the owner's preferences, and pages that fail or do
// not read.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "app/sync/notifications/notifications.h"
#include "app/sync/views/notifications_views.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;
using namespace korvane::syncviews;
using korvane::test::await;
using korvane::test::spinUntil;

namespace notifications_screen_test {

constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kStaffPhone = "+963944000002";
constexpr const char* kPassword = "desk-pass-1";
// With the first page at 50 rows, 55 leaves a last page of 5. The counts 50, 5 and 55 in the
// tests, and the read band set in SetUp, all rest on this number.
constexpr int kOwnerNotices = 55;

// Gives the client's settings callbacks a task to return without waiting on anything. The value is
// taken by copy into the coroutine's own frame, so it does not depend on the caller's variable
// living on.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

// The app's client with the list's answers in the test's hands.
class ListFaults : public server::ApiClient {
public:
    // With offline the request throws before the inner client is asked, so the server never sees
    // it. With unreadable the server answers as usual and the page is damaged on its way back.
    enum class Fault { none, offline, unreadable };
    explicit ListFaults(std::unique_ptr<server::ApiClient> inner) : inner_(std::move(inner)) {}
    // Read twice in one request, before the inner call and again after it, so a test changes it
    // only between requests.
    Fault fault = Fault::none;
    // One entry for each GET of the list, in order, holding its cursor; a first page leaves an
    // empty string. Requests the tests make through repository() are counted here too, as they use
    // the same client.
    QStringList listRequests;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        // Only the list itself is touched. Marking rows read and any other path go straight
        // through, even while a fault is set.
        const bool list = method == "GET" && path == QLatin1String("/notifications");
        if (list) {
            QString cursor;
            for (const auto& [key, value] : query) {
                if (key == QLatin1String("cursor")) cursor = value;
            }
            // Noted before the offline throw, so a request that fails is still counted.
            listRequests << cursor;
            if (fault == Fault::offline) throw server::ApiException(server::ApiErrorCode::network);
        }
        QJsonObject answer = co_await inner_->apiRequest(method, path, body, query);
        if (list && fault == Fault::unreadable) {
            // A page whose first item has lost a key every item must have.
            QJsonArray items = answer.value(QStringLiteral("data")).toArray();
            // toObject and toArray hand back copies, so the changed item has to be put back into
            // the array and the array back into the answer. A page used with this fault must hold
            // at least one item.
            QJsonObject first = items.first().toObject();
            first.remove(QStringLiteral("created_at"));
            items.replace(0, first);
            answer.insert(QStringLiteral("data"), items);
        }
        co_return answer;
    }
    QCoro::Task<> download(QUrl url, QString path) override { co_await inner_->download(url, path); }

private:
    std::unique_ptr<server::ApiClient> inner_;
};

// A session that restores to the snapshot it was given, so a test picks the role directly. The
// role and the account that logged in are separate choices, and signIn takes both.
class FixedSession : public frame::SessionNotifier {
public:
    FixedSession(frame::TokenStore& t, frame::SessionSnapshot s) : SessionNotifier(t), s_(s) {}

protected:
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override { co_return s_; }

private:
    frame::SessionSnapshot s_;
};

// Each test gets its own server, folder and databases. A test calls signIn first and then makes
// its screen as a local, which is gone before TearDown takes the scope and container away.
class NotificationsScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body but still runs TearDown, which is why
        // TearDown checks what was made.
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.gym.currency = "SYP";
        const std::string hash = devserver::hashPassword(kPassword, 1000);
        config.users.push_back({"Owner", kOwnerPhone, "owner", hash, false});
        config.users.push_back({"Sara", kStaffPhone, "staff", hash, false});
        // The owner's list, one a minute back from now, "n1" the oldest; the five oldest
        // and the five newest are unread.
        for (int i = 1; i <= kOwnerNotices; ++i) {
            devserver::SeedNotification n;
            n.key = "n" + std::to_string(i);
            n.userPhone = kOwnerPhone;
            // Odd numbers are payments, so the newest row, n55, is "payment_recorded"; the tap
            // test looks for that type in the opened message.
            n.type = i % 2 ? "payment_recorded" : "expiring_soon";
            n.title = n.key;
            // Rows 6 to 50 are read. The first page, n55 to n6, thus has five unread rows, and the
            // last page, n5 to n1, is unread throughout, which lets a test see that marking all
            // reaches rows beyond the first page.
            n.read = i > 5 && i <= 50;
            // For i = 55 this is "now-1m" and for i = 1 it is "now-55m", so a higher number is
            // always newer.
            n.createdAt = "now-" + std::to_string(kOwnerNotices + 1 - i) + "m";
            config.notifications.push_back(n);
        }
        // One row for the other user, there to show that each account gets only its own list.
        devserver::SeedNotification staffs;
        staffs.key = "staff-1";
        staffs.userPhone = kStaffPhone;
        staffs.type = "sync";
        staffs.title = "staff-1";
        config.notifications.push_back(staffs);
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free one. Binding comes before the thread starts, so the
        // real port is known by the time httpClient builds its address.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // Serving has a thread of its own because the test's thread has to run the event loop the
        // screen depends on.
        thread = std::thread([this] { server->listen(); });
    }
    // The order matters: the scope refers to the container, and the database is closed while the
    // container still holds it. The server is stopped before the join, since the thread ends only
    // when listen returns. A std::thread destroyed while still joinable would end the whole
    // process.
    void TearDown() override
    {
        scope.reset();
        if (container) {
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // The desk signed in as `phone` with `role`.
    void signIn(const char* phone, frame::UserRole role)
    {
        // The login uses the plain client, before the faults are wrapped round it. Its token
        // callback reads the member on each call, so the same client sends no token for the login
        // and the new one afterwards.
        auto http = httpClient();
        token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, kPassword, phone)).token;
        auto faulty = std::make_unique<ListFaults>(std::move(http));
        // The address is taken before ownership moves into the container. The pointer is good only
        // until the container is reset.
        faults = faulty.get();
        frame::OpenPushMessage open = [this](const frame::PushMessage& m) { opened << m; };
        container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")))),
            frame::overrideWithValue(frame::openPushMessageProvider, open),
            frame::overrideWith(frame::sessionProvider,
                                [role](frame::ProviderContainer& c) {
                                    // The role is captured by value, and the restore is started
                                    // here so that the future awaited below can finish.
                                    auto s = std::make_unique<FixedSession>(
                                        c.read(frame::tokenStoreProvider),
                                        frame::SessionSnapshot{role, false, "SYP", "SY"});
                                    s->startRestore();
                                    return std::unique_ptr<frame::SessionNotifier>(std::move(s));
                                }),
            frame::overrideWithObject(server::apiClientProvider,
                                      std::unique_ptr<server::ApiClient>(std::move(faulty)))});
        // The session must be settled before a screen is made, since what the screen offers
        // depends on the role.
        await(container->read(frame::sessionProvider).future());
        scope = std::make_unique<frame::AppScope>(*container);
    }

    std::unique_ptr<server::HttpApiClient> httpClient()
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [this] { return readyValue(token); };
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }
    // The same repository the app's providers use, so a refresh made here fills the table the
    // screen shows and passes through ListFaults.
    sync::NotificationsRepository& repository()
    {
        return container->read(sync::notificationsRepositoryProvider).repository();
    }
    // The saved list once it holds `count` rows.
    void waitForLocalRows(int count)
    {
        auto& list = container->read(sync::notificationsListProvider);
        ASSERT_TRUE(spinUntil([&] { return list.hasValue() && list.value().size() == count; }));
    }

    // Declared first and so destroyed last, after the server and the container whose files lie in
    // it.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    // Not owned here; null until signIn.
    ListFaults* faults = nullptr;
    QList<frame::PushMessage> opened;
    std::unique_ptr<frame::ProviderContainer> container;
    // Declared after the container it refers to, so it also goes first if the members are
    // destroyed in turn.
    std::unique_ptr<frame::AppScope> scope;
};

QStringList titlesOf(const QList<NotificationItem>& items)
{
    QStringList out;
    for (const NotificationItem& i : items) out << i.title;
    return out;
}

// Both ends are included, newest first: 55 and 6 give n55 down to n6, which is 50 titles.
QStringList expectedTitles(int newest, int oldest)
{
    QStringList out;
    for (int i = newest; i >= oldest; --i) out << QStringLiteral("n%1").arg(i);
    return out;
}

// Follows one list from the first page to the last, then marks everything read, then reloads. The
// steps build on each other: the cursor of the second request is used again further down to ask
// the server for the last page.
TEST_F(NotificationsScreenFixture, ShowMoreAppendsTheOlderPageOnceAndGoesAtTheLastPage)
{
    signIn(kOwnerPhone, frame::UserRole::owner);
    NotificationsScreenController screen;
    screen.setApp(scope.get());
    // Opening refreshes: the newest 50 are saved and shown, and more are offered.
    ASSERT_TRUE(spinUntil([&] { return screen.refreshed() && screen.items().size() == 50; }));
    EXPECT_EQ(titlesOf(screen.items()), expectedTitles(55, 6));
    EXPECT_TRUE(screen.showMore());
    EXPECT_FALSE(screen.showCaption());
    EXPECT_TRUE(screen.showPreferences());
    // Five unread rows were saved.
    EXPECT_TRUE(spinUntil([&] { return screen.canMarkAllRead(); }));
    // Opening made one request, without a cursor; a second one here would mean the refresh ran
    // twice.
    ASSERT_EQ(faults->listRequests.size(), 1);
    EXPECT_EQ(faults->listRequests[0], QString());

    screen.loadMore();
    ASSERT_TRUE(spinUntil([&] { return !screen.loadingMore() && screen.items().size() == 55; }));
    EXPECT_EQ(titlesOf(screen.items()), expectedTitles(55, 1));
    // Titles alone could match while two rows shared an id, so the ids are counted as a set: 55
    // rows must give 55 of them.
    QSet<qint64> ids;
    for (const NotificationItem& i : screen.items()) ids.insert(i.id);
    EXPECT_EQ(ids.size(), 55);
    // The server said there is nothing older: the button goes and presses do nothing.
    EXPECT_FALSE(screen.showMore());
    ASSERT_EQ(faults->listRequests.size(), 2);
    EXPECT_FALSE(faults->listRequests[1].isEmpty());
    screen.loadMore();
    // That nothing happens cannot be waited for, so the event loop runs a little while to let a
    // wrong request show itself.
    test::spinFor(50);
    EXPECT_EQ(faults->listRequests.size(), 2);
    EXPECT_EQ(screen.rows().size(), 55);

    // Every row shows read at once, the fetched ones too; the server has them read.
    screen.markAllRead();
    const auto allRead = [&] {
        const QList<NotificationItem> items = screen.items();
        return std::all_of(items.cbegin(), items.cend(),
                           [](const NotificationItem& i) { return i.readAt.has_value(); });
    };
    ASSERT_TRUE(spinUntil(allRead));
    ASSERT_TRUE(spinUntil([&] { return !screen.canMarkAllRead(); }));
    // Asks the server directly for n5 to n1, seeded unread and fetched only by "Show more". This
    // shows the mark was stored there and not just drawn on the screen.
    const server::NotificationsPage last = await(repository().fetchPage(faults->listRequests[1]));
    ASSERT_EQ(last.items.size(), 5);
    for (const server::UserNotification& n : last.items) EXPECT_TRUE(n.readAt) << n.title.toStdString();

    // A pull empties the extra rows: the first page is in the table.
    screen.reload();
    ASSERT_TRUE(spinUntil([&] { return !screen.refreshing() && screen.items().size() == 50; }));
    EXPECT_TRUE(screen.showMore());
}

TEST_F(NotificationsScreenFixture, ATappedRowIsMarkedReadHereAndOnTheServerAndOpened)
{
    signIn(kOwnerPhone, frame::UserRole::owner);
    NotificationsScreenController screen;
    screen.setApp(scope.get());
    ASSERT_TRUE(spinUntil([&] { return screen.refreshed() && screen.items().size() == 50; }));
    // A copy, as the screen's list changes once the row is marked.
    const NotificationItem newest = screen.items().first();
    ASSERT_EQ(newest.title, QStringLiteral("n55"));
    ASSERT_FALSE(newest.readAt);

    screen.openItem(newest.id);
    // Checked without waiting: the message is opened before openItem returns, whether or not the
    // server has the mark yet.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].title, QStringLiteral("n55"));
    EXPECT_EQ(opened[0].data.value(QStringLiteral("type")).toString(), QStringLiteral("payment_recorded"));
    ASSERT_TRUE(spinUntil([&] { return screen.items().first().readAt.has_value(); }));
    // A refresh brings the server's state back: the mark reached it.
    screen.reload();
    ASSERT_TRUE(spinUntil([&] { return !screen.refreshing(); }));
    EXPECT_TRUE(screen.items().first().readAt.has_value());
    // n54 was seeded unread and stays so, which shows that only the tapped row was marked.
    EXPECT_FALSE(screen.items().at(1).readAt.has_value());
}

TEST_F(NotificationsScreenFixture, TheCaptionShowsOverSavedRowsUntilARefreshWorks)
{
    signIn(kOwnerPhone, frame::UserRole::owner);
    // Fills the table before any screen exists, so there are saved rows to show when the screen's
    // own refresh fails.
    await(repository().refresh());
    waitForLocalRows(50);

    // Set before setApp, because handing over the scope starts the refresh.
    faults->fault = ListFaults::Fault::offline;
    NotificationsScreenController screen;
    screen.setApp(scope.get());
    // Once the refresh has failed, the caption over the saved rows.
    ASSERT_TRUE(spinUntil([&] { return !screen.refreshing(); }));
    EXPECT_TRUE(screen.showCaption());
    EXPECT_EQ(screen.body(), QStringLiteral("list"));
    EXPECT_EQ(screen.items().size(), 50);
    // The rows are there, but without a page from the server in this screen there is no word on
    // whether older ones exist.
    EXPECT_FALSE(screen.showMore());

    faults->fault = ListFaults::Fault::none;
    screen.reload();
    ASSERT_TRUE(spinUntil([&] { return screen.refreshed(); }));
    EXPECT_FALSE(screen.showCaption());
    EXPECT_TRUE(screen.showMore());
}

TEST_F(NotificationsScreenFixture, APageThatDoesNotReadLeavesTheRowsAndClearsTheFlags)
{
    signIn(kOwnerPhone, frame::UserRole::owner);
    await(repository().refresh());
    waitForLocalRows(50);

    // The first page on opening.
    faults->fault = ListFaults::Fault::unreadable;
    NotificationsScreenController screen;
    screen.setApp(scope.get());
    // The first request was the refresh above, the second is the screen's. Waiting for the count
    // first makes sure the refresh has begun, or the next wait could pass too early.
    ASSERT_TRUE(spinUntil([&] { return faults->listRequests.size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.refreshing(); }, 2000));
    EXPECT_FALSE(screen.refreshed());
    EXPECT_TRUE(screen.showCaption());
    // The damaged page replaced nothing: the 50 rows saved earlier are all still there in order.
    EXPECT_EQ(titlesOf(screen.items()), expectedTitles(55, 6));

    // An older page, after a refresh that worked.
    faults->fault = ListFaults::Fault::none;
    screen.reload();
    ASSERT_TRUE(spinUntil([&] { return screen.refreshed() && !screen.refreshing(); }));
    faults->fault = ListFaults::Fault::unreadable;
    screen.loadMore();
    // The reload was the third request and this older page is the fourth.
    ASSERT_TRUE(spinUntil([&] { return faults->listRequests.size() == 4; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.loadingMore(); }, 2000));
    EXPECT_EQ(screen.items().size(), 50);
    EXPECT_TRUE(screen.showMore());

    // The same press works once the page reads.
    faults->fault = ListFaults::Fault::none;
    screen.loadMore();
    ASSERT_TRUE(spinUntil([&] { return screen.items().size() == 55 && !screen.loadingMore(); }));
    // The failed press and the one that worked sent the same cursor, so a page that does not read
    // does not move the place in the list and no rows are skipped.
    EXPECT_EQ(faults->listRequests[3], faults->listRequests[4]);
}

TEST_F(NotificationsScreenFixture, StaffSeeTheirOwnListAndNoPreferences)
{
    signIn(kStaffPhone, frame::UserRole::staff);
    NotificationsScreenController screen;
    screen.setApp(scope.get());
    ASSERT_TRUE(spinUntil([&] { return screen.refreshed() && screen.items().size() == 1; }));
    EXPECT_EQ(screen.items().first().title, QStringLiteral("staff-1"));
    EXPECT_FALSE(screen.showPreferences());
    EXPECT_FALSE(screen.showMore());
    QStringList pushed;
    QObject::connect(&screen, &NotificationsScreenController::pushRequested,
                     [&](const QString& location) { pushed << location; });
    // Called directly, past the hidden button: the controller itself must refuse a role that has
    // no preferences.
    screen.openPreferences();
    EXPECT_TRUE(pushed.isEmpty());
}

}  // namespace notifications_screen_test
