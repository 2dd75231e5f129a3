// The session against the development server and a temporary database: restore,
// sign-in, refresh, the stored copy, sign-out, and late answers after a sign-out.
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/server/json_reading.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/server/session/session_repository.h"
#include "app/server/views/session_screens.h"
#include "app/settings/core/update_providers.h"
#include "app/sync/core/sync_providers.h"
#include "dev_config.h"
#include "dev_server.h"
#include "platform/plugins/url_launcher/qt_url_launcher.h"
#include "server/task_wait.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/published_service.h"
#include "support/unusable_database.h"

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

using namespace korvane;
using korvane::test::wait;
using session::Session;

namespace session_test {

constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kOwnerPassword = "owner-pass-1";

// The real client, with GET /me held back while the gate is closed and a count of
// the requests per path.
class FakeSecureStoreRef : public server::SecureStore {
public:
    // The container owns what its factory returns. This forwarder can die with the container while
    // the store behind it stays with the fixture, where tests fill it before a start and look into
    // it afterwards.
    explicit FakeSecureStoreRef(test::FakeSecureStore& s) : s_(s) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await s_.read(key); }
    QCoro::Task<> write(QString key, QString value) override { co_await s_.write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await s_.remove(key); }

private:
    test::FakeSecureStore& s_;
};

// Sits in front of the real HTTP client, so requests that pass the switches go over the network as
// in the app. Tests flip the switches between calls, on the same thread that runs the coroutines.
class GatedApi : public server::ApiClient, public QObject {
public:
    explicit GatedApi(server::ApiClientConfig config) : inner_(std::move(config)) {}

    // The parameters are taken by value because the coroutine can wait at the gate long after the
    // caller's arguments are gone.
    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        // Counted on entry, so a request that is then held or made to fail counts as well.
        ++calls[path];
        if (path == QStringLiteral("/me") && holdMe) {
            // Tells a test that the request has arrived at the gate, which calls alone does not
            // show.
            ++heldMe;
            QTimer poll;
            // The gate is a flag, not a signal, so it is looked at again every 10 ms. Clearing
            // holdMe takes effect at the next tick, and only if the event loop runs.
            poll.start(10);
            while (holdMe) co_await qCoro(&poll, &QTimer::timeout);
        }
        // Looked at after the gate, so a held request goes by the value failMe has when it is let
        // go.
        if (path == QStringLiteral("/me") && failMe) throw server::ApiException(server::ApiErrorCode::network);
        // Deliberately neither an ApiException nor a database error, to reach the forms' last,
        // generic branch.
        if (path == QStringLiteral("/auth/login") && breakLogin) throw std::logic_error("no answer of any kind");
        co_return co_await inner_.apiRequest(method, path, body, query);
    }
    QCoro::Task<> download(QUrl url, QString filePath) override { co_await inner_.download(url, filePath); }

    QMap<QString, int> calls;
    bool holdMe = false;
    bool failMe = false;
    bool breakLogin = false;
    // Goes up and is not lowered on release: it counts arrivals, not requests waiting now.
    int heldMe = 0;

private:
    server::HttpApiClient inner_;
};

// Builds a container with the real session code and replaces what surrounds it: preferences,
// device, secure store, API client and, by default, the database. A test calls build first, fills
// the database or secure where it needs an earlier run, then calls restore.
class SessionTest : public ::testing::Test {
protected:
    // With a server, the demo gym on a free port; without, a port that refuses.
    void build(bool withServer = true)
    {
        if (withServer) {
            devserver::DevConfig config;
            config.gym.name = "Test Gym";
            config.gym.slug = "test-gym";
            // Differs from the ar of storedSession, so a test can tell the gym's language as the
            // server gives it from the stored one.
            config.gym.locale = "en";
            config.supportWhatsapp = "+963944000100";
            config.users.push_back(
                {"Owner", kOwnerPhone, "owner", devserver::hashPassword(kOwnerPassword, 1000), false});
            // The last field makes this user change the password at first sign-in; the owner above
            // has it false.
            config.users.push_back(
                {"New Staff", "+963944000005", "staff", devserver::hashPassword("temp-pass-1", 1000), true});
            server_ = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
            // Port 0 asks the system for a free port; the one returned goes into the client's base
            // URL below.
            port = server_->bind("127.0.0.1", 0);
            ASSERT_GT(port, 0);
            thread_ = std::thread([this] { server_->listen(); });
        } else {
            port = 1;
        }
        std::vector<frame::ProviderOverride> o{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-9"}),
            frame::overrideWith(
                server::secureStoreProvider,
                [this](frame::ProviderContainer&) { return std::make_unique<FakeSecureStoreRef>(secure); }),
            frame::overrideWith(server::apiClientProvider,
                                [this](frame::ProviderContainer& c) {
                                    server::ApiClientConfig config;
                                    config.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
                                    // These pointers are kept by the callbacks below. They point
                                    // into the container that also owns the client, so they must
                                    // not be used once it is reset.
                                    sync::DeviceIdentity* identity = &c.read(sync::deviceIdentityProvider);
                                    server::SecureTokenStore* tokens = &c.read(server::secureTokenStoreProvider);
                                    frame::ProviderContainer* container = &c;
                                    config.deviceId = [identity] { return identity->deviceId(); };
                                    config.appVersion = QStringLiteral("1.0.0");
                                    config.languageCode = [] { return QStringLiteral("en"); };
                                    // Asks the token store at the time of use, so a token written
                                    // by a later sign-in is used without building the client
                                    // again.
                                    config.token = [tokens] { return tokens->read(); };
                                    config.onUnauthorized = [container] {
                                        // The container is passed as an argument, not captured:
                                        // this lambda object is gone once the call returns, while
                                        // the coroutine may still be suspended. Arguments are
                                        // copied into the coroutine's frame, captures are not. The
                                        // task is dropped and runs on by itself.
                                        [](frame::ProviderContainer* c) -> QCoro::Task<> {
                                            // The handler is looked up when the callback runs, so
                                            // building the client does not need it yet.
                                            co_await c->read(frame::onUnauthorizedProvider)();
                                        }(container);
                                    };
                                    config.onAppVersionHeaders = [](QString, QString) {};
                                    auto api = std::make_unique<GatedApi>(std::move(config));
                                    // A second, non-owning pointer for the tests. It stays null
                                    // until the container runs this factory.
                                    gated = api.get();
                                    return std::unique_ptr<server::ApiClient>(std::move(api));
                                }),
        };
        // Without this override the app's own provider opens the database in the profile folder,
        // which the test of unusable files needs.
        if (!profileDatabase) {
            o.push_back(frame::overrideWith(frame::appDatabaseProvider, [this](frame::ProviderContainer&) {
                return db::AppDatabase::open(dir.filePath("db.sqlite"));
            }));
        }
        for (auto& b : frame::startupBindings()) {
            // Of the startup bindings only the handler for refused requests is taken. A provider
            // is identified by its address, hence the comparison of pointers.
            if (b.key == &frame::onUnauthorizedProvider) o.push_back(std::move(b));
        }
        for (auto& b : session::sessionBindings()) o.push_back(std::move(b));
        container = std::make_unique<frame::ProviderContainer>(std::move(o));
        // Borrowed from the container and valid until dropContainer.
        database = &container->read(frame::appDatabaseProvider);
    }

    void TearDown() override
    {
        // The container goes before the server, so requests still under way have someone to answer
        // them. After a build without a server, both checks below find nothing to do.
        dropContainer();
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    session::SessionController& controller() { return session::sessionController(*container); }
    std::optional<QString> key(const QString& k) { return wait(db::readSyncStateValue(*database, k)); }
    // A table name cannot be a bound parameter, so it is put into the SQL text; callers pass
    // literals. COUNT gives one row even for an empty table, so first() has something to return.
    qint64 count(const char* table)
    {
        const auto rows =
            wait(database->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table))));
        return std::get<qint64>(*rows.first().find(QStringLiteral("n")));
    }
    void dropContainer()
    {
        // Lets a test drop the container itself and TearDown call this again.
        if (!container) return;
        // Tasks that nobody awaits still point into the container; the spin gives them time to end
        // before it goes.
        korvane::test::spinFor(50);
        wait(container->read(frame::appDatabaseProvider).close());
        container.reset();
        // The client died with the container, so the pointer must not outlive it.
        gated = nullptr;
    }

    // Starts the controller and waits for its first build.
    void restore() { wait(controller().future()); }

    // A session as if stored by an earlier run.
    static Session storedSession(qint64 gymId = 1)
    {
        // The user's id is 1 whatever the gym. A test that needs another user changes it, and two
        // sessions with different gymId differ in the gym's id alone.
        Session s;
        s.user.id = 1;
        s.user.name = QStringLiteral("Owner");
        s.user.phone = QString::fromLatin1(kOwnerPhone);
        s.user.role = server::UserRole::owner;
        s.gym.id = gymId;
        s.gym.name = QStringLiteral("Test Gym");
        s.gym.slug = QStringLiteral("test-gym");
        s.gym.country = QStringLiteral("SY");
        s.gym.timezone = QStringLiteral("Asia/Damascus");
        s.gym.currency = QStringLiteral("SYP");
        // A stored session with this language next to a server gym in English shows which of the
        // two a value came from.
        s.gym.locale = QStringLiteral("ar");
        s.support.whatsapp = QStringLiteral("+963944000100");
        return s;
    }

    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<devserver::DevServer> server_;
    std::thread thread_;
    int port = 0;
    std::unique_ptr<frame::ProviderContainer> container;
    db::AppDatabase* database = nullptr;
    GatedApi* gated = nullptr;
    // The database of the profile (KORVANE_PROFILE_DIR) instead of a file of the test's.
    bool profileDatabase = false;
};

TEST(SessionJson, ReadsTheStoredForm)
{
    Session s;
    s.user.id = 4;
    s.gym.id = 9;
    s.gym.name = QStringLiteral("G");
    QJsonObject o = s.toJson();
    // A missing legal part is written as an explicit null, so its key is present and counts among
    // the six.
    EXPECT_TRUE(o.value("legal").isNull());
    EXPECT_EQ(o.keys().size(), 6);

    // Three departures the reader accepts: 3.7 is cut to 3, a missing flag reads as false, and a
    // support entry of the wrong type gives empty contacts.
    o.insert("notifications_unread", 3.7);
    o.remove("must_change_password");
    o.insert("support", QStringLiteral("not an object"));
    const Session back = Session::fromJson(o);
    EXPECT_EQ(back.notificationsUnread, 3);
    EXPECT_FALSE(back.mustChangePassword);
    EXPECT_EQ(back.support, server::SupportInfo{});
    EXPECT_EQ(back.gym.name, QStringLiteral("G"));

    // For these keys a wrong type is an error, unlike support above: a session with a guessed user
    // or flag must not be restored.
    for (const char* bad : {"must_change_password", "notifications_unread", "user"}) {
        QJsonObject broken = s.toJson();
        broken.insert(QLatin1String(bad), QStringLiteral("yes"));
        EXPECT_THROW(Session::fromJson(broken), std::exception) << bad;
    }
    // A count no integer can hold fails like a text would.
    for (const double huge : {1e300, -1e19, 9223372036854775808.0}) {
        QJsonObject broken = s.toJson();
        // The last value is 2^63, one above the largest qint64. That maximum itself rounds to 2^63
        // as a double, so a check written as "not greater than the maximum" would let it through.
        // -1e19 lies below the lower end, about -9.22e18.
        broken.insert(QStringLiteral("notifications_unread"), huge);
        EXPECT_THROW(Session::fromJson(broken), server::FormatError) << huge;
    }
}

TEST_F(SessionTest, SessionOfAnotherGymLeavesOnlyTheDeviceId)
{
    build(false);
    session::SessionRepository repo(*database);
    wait(db::writeSyncStateValue(*database, "device_id", "dev-1"));
    wait(db::writeSyncStateValue(*database, "pull_cursor", "c-1"));
    Session first = storedSession(1);
    // Only this session has legal links. The staff session saved next has none, which is what the
    // check of the kept links rests on.
    first.legal = server::LegalInfo{QStringLiteral("https://x.invalid/p"), std::nullopt, QStringLiteral("1")};
    wait(repo.save(first));
    db::UsersCompanion other = db::UsersCompanion::insert("Staff", "+963944000002", db::UserRole::staff);
    // A fixed id ties this row to the staff session below: saving it must meet row 7, so users
    // holds 1 and 7, which is the 2 expected.
    other.id = qint64(7);
    wait(database->insertOrUpdate(database->users(), other));

    // Same gym, other user: nothing wiped.
    Session staff = storedSession(1);
    staff.user.id = 7;
    wait(repo.save(staff));
    EXPECT_EQ(count("users"), 2);
    EXPECT_EQ(key("pull_cursor"), QStringLiteral("c-1"));
    EXPECT_EQ(key("session_user_id"), QStringLiteral("7"));
    // No legal links now: the stored ones stay readable.
    ASSERT_TRUE(wait(repo.cachedSession()).has_value());
    EXPECT_TRUE(wait(repo.cachedSession())->legal.has_value());

    // The gym goes from 1 to 2, so the data of gym 1 must go with its pull cursor: a position in
    // one gym's changes means nothing in another's. The new session has user 1 again, so row 7 is
    // gone and one user remains.
    wait(repo.save(storedSession(2)));
    EXPECT_EQ(count("gyms"), 1);
    EXPECT_EQ(count("users"), 1);
    const auto rows = wait(database->select(database->syncState()));
    QStringList keys;
    for (const auto& r : rows) keys << r.key;
    // The select asks for no order, so the keys are sorted before they are compared with a sorted
    // list.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"device_id", "last_session", "session_must_change_password",
                                 "session_notifications_unread", "session_support", "session_user_id"}));
    EXPECT_EQ(key("device_id"), QStringLiteral("dev-1"));
    EXPECT_EQ(wait(repo.cachedSession())->gym.id, 2);

    wait(repo.clear());
    EXPECT_FALSE(wait(repo.cachedSession()).has_value());
    EXPECT_FALSE(wait(repo.lastSession()).has_value());
    // Clearing forgets who was signed in but leaves the tables alone, unlike a save for another
    // gym.
    EXPECT_EQ(count("gyms"), 1);

    wait(db::writeSyncStateValue(*database, "session_user_id", "1"));
    // With the user's row deleted as well, neither the tables nor the stored text can give a
    // session. The answer must be none, not an exception at start.
    wait(db::writeSyncStateValue(*database, "last_session", "{not json"));
    wait(database->deleteWhere(database->users()));
    EXPECT_FALSE(wait(repo.cachedSession()).has_value());
}

TEST_F(SessionTest, OfflineStartPublishesTheStoredSessionThenOneRefreshFails)
{
    build(false);
    wait(session::SessionRepository(*database).save(storedSession()));
    secure.values.insert("auth.token", "tok-1");

    // -1 stands for nothing published yet. The first change that carries a session notes how many
    // /me requests had been made by then.
    int meCallsAtPublish = -1;
    frame::SessionNotifier& notifier = container->read(frame::sessionProvider);
    QObject::connect(&notifier, &frame::Notifier::changed, [&] {
        if (meCallsAtPublish < 0 && notifier.current()) meCallsAtPublish = gated->calls.value("/me");
    });
    restore();
    // 0 proves the stored session was shown before the server was asked; 1 would mean the start
    // waits for the network, and -1 that no session was published.
    EXPECT_EQ(meCallsAtPublish, 0);
    ASSERT_TRUE(controller().session());

    korvane::test::spinUntil([&] { return gated->calls.value("/me") == 1; }, 5000);
    // The wait above ends at the first request. This one leaves room for a second, so the next
    // check would see a retry.
    korvane::test::spinFor(100);
    EXPECT_EQ(gated->calls.value("/me"), 1);
    // A network failure says nothing about the token, so the session and, below, the token both
    // stay.
    ASSERT_TRUE(controller().session());
    EXPECT_EQ(controller().session()->user.name, QStringLiteral("Owner"));
    EXPECT_EQ(container->read(members::deskSessionProvider).state()->currency, QStringLiteral("SYP"));
    EXPECT_EQ(secure.values.value("auth.token"), QStringLiteral("tok-1"));
}

TEST_F(SessionTest, TokenWithoutStoredRowsAndNoServerStartsSignedOut)
{
    build(false);
    secure.values.insert("auth.token", "tok-1");
    restore();
    EXPECT_FALSE(controller().session());
    EXPECT_FALSE(controller().current().has_value());
    // The diagnostics name both steps that failed: no stored rows, then a network error from /me.
    // The space at the end is part of the text compared.
    EXPECT_EQ(container->read(session::sessionDiagnosticsProvider).value(),
              QStringLiteral("cache empty; /me: network "));
    // Kept, so a later start that reaches the server can still sign in with it.
    EXPECT_EQ(secure.values.value("auth.token"), QStringLiteral("tok-1"));
}

TEST_F(SessionTest, NoTokenGivesItsDiagnostics)
{
    build(false);
    restore();
    EXPECT_EQ(container->read(session::sessionDiagnosticsProvider).value(), QStringLiteral("no token"));
    // Without a token there is nothing to ask the server about, so the start ends before any /me.
    EXPECT_EQ(gated->calls.value("/me"), 0);
}

TEST_F(SessionTest, RefusedTokenDuringRefreshSignsOutLocallyAndKeepsTheTables)
{
    build(true);
    wait(session::SessionRepository(*database).save(storedSession()));
    // The server did not issue this token, so it refuses /me and the client calls the handler set
    // up in build.
    secure.values.insert("auth.token", "revoked-token");
    restore();
    // At this point the stored session is still shown; the refusal comes with the refresh that
    // follows.
    ASSERT_TRUE(controller().session());
    korvane::test::spinUntil([&] { return !controller().session(); }, 5000);
    korvane::test::spinFor(100);
    EXPECT_FALSE(controller().session());
    EXPECT_FALSE(container->read(members::deskSessionProvider).state().has_value());
    // A refused token ends the session but not the gym's data: the tables stay, while the two keys
    // that name the session go. A sign-out chosen by the user empties the tables as well.
    EXPECT_EQ(count("gyms"), 1);
    EXPECT_EQ(count("users"), 1);
    EXPECT_FALSE(key("session_user_id"));
    EXPECT_FALSE(key("last_session"));
    // The support contacts outlive the session, so someone who has been signed out can still find
    // whom to write to.
    EXPECT_TRUE(key("session_support"));
    EXPECT_FALSE(secure.values.contains("auth.token"));
}

TEST_F(SessionTest, SignInPublishesStoresAndAppliesTheGymLanguage)
{
    build(true);
    restore();
    wait(controller().signIn(kOwnerPhone, kOwnerPassword));
    ASSERT_TRUE(controller().session());
    EXPECT_EQ(controller().session()->gym.name, QStringLiteral("Test Gym"));
    EXPECT_EQ(controller().session()->support.whatsapp, QStringLiteral("+963944000100"));
    EXPECT_EQ(container->read(frame::localeProvider).state(), QStringLiteral("en"));
    EXPECT_EQ(container->read(members::deskSessionProvider).state()->role, QStringLiteral("owner"));
    EXPECT_EQ(container->read(session::supportContactsProvider).value().whatsapp, QStringLiteral("+963944000100"));
    EXPECT_TRUE(secure.values.contains("auth.token"));
    // Sync state values are text, so the number is turned into a string for the comparison.
    EXPECT_EQ(key("session_user_id"), QString::number(controller().session()->user.id));
    // restore made no request because there was no token; the one counted here is made by signIn
    // after the login.
    EXPECT_EQ(gated->calls.value("/me"), 1);

    // A wrong password reaches the caller and changes nothing.
    EXPECT_THROW(wait(controller().signIn(kOwnerPhone, "wrong")), server::ApiException);
    // The refused attempt must not end the session that was already open.
    EXPECT_TRUE(controller().session());

    wait(controller().signOut());
    EXPECT_FALSE(controller().session());
    // Here the tables are emptied, but device_id stays: it belongs to the installation, not to the
    // user.
    EXPECT_EQ(count("gyms"), 0);
    EXPECT_FALSE(key("last_session"));
    EXPECT_TRUE(key("device_id"));
    EXPECT_FALSE(secure.values.contains("auth.token"));
    // The server is told as well: one logout and one request about the push token.
    EXPECT_EQ(gated->calls.value("/auth/logout"), 1);
    EXPECT_EQ(gated->calls.value("/devices/push-token"), 1);
}

TEST_F(SessionTest, SignInWhoseMeFailsOnNetworkUsesTheLoginAnswer)
{
    build(true);
    restore();
    // Set after restore, so just the /me that follows the login fails; the login request itself
    // goes through.
    gated->failMe = true;
    wait(controller().signIn(kOwnerPhone, kOwnerPassword));
    ASSERT_TRUE(controller().session());
    const Session& s = *controller().session();
    EXPECT_EQ(s.user.phone, QString::fromLatin1(kOwnerPhone));
    EXPECT_EQ(s.gym.name, QStringLiteral("Test Gym"));
    EXPECT_FALSE(s.mustChangePassword);
    // The server does have a support number, so empty contacts show that the session was made from
    // the login answer, which carries the user and the gym. The other parts keep their defaults.
    EXPECT_EQ(s.support, server::SupportInfo{});
    EXPECT_FALSE(s.legal.has_value());
    EXPECT_EQ(s.notificationsUnread, 0);
    EXPECT_EQ(wait(session::SessionRepository(*database).cachedSession())->gym.name, QStringLiteral("Test Gym"));
}

TEST_F(SessionTest, MeAnswerArrivingAfterSignOutIsDropped)
{
    build(true);
    restore();
    wait(controller().signIn(kOwnerPhone, kOwnerPassword));
    gated->holdMe = true;
    bool refreshed = false;
    // The coroutine reaches refreshed through this lambda's captures, so the lambda has a name and
    // stays alive until the task has ended.
    auto refresh = [&]() -> QCoro::Task<> {
        co_await controller().refresh();
        refreshed = true;
    };
    auto running = refresh();
    // Signing out before the request is at the gate would test a refresh that had not started.
    korvane::test::spinUntil([&] { return gated->heldMe == 1; }, 5000);
    wait(controller().signOut());
    int published = 0;
    // Connected after the sign-out, so the sign-out's own change is not counted and 0 means that
    // nothing came later.
    QObject::connect(&container->read(frame::sessionProvider), &frame::Notifier::changed, [&] { ++published; });
    gated->holdMe = false;
    korvane::test::spinUntil([&] { return refreshed; }, 5000);
    // The wait above also ends at its time limit, so this shows that refresh really returned and
    // the checks below are not made too early.
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(controller().session());
    // A late save would show up here as a new row, even if nothing had been published.
    EXPECT_EQ(count("gyms"), 0);
    EXPECT_EQ(count("users"), 0);
    EXPECT_FALSE(key("last_session"));
    EXPECT_FALSE(key("session_user_id"));
    EXPECT_FALSE(container->read(members::deskSessionProvider).state().has_value());
}

TEST_F(SessionTest, SignInFormAcceptsOnlyAConvertiblePhoneAndShowsWrongPassword)
{
    build(true);
    restore();
    // Fixes the language, because the checks below compare whole English texts.
    wait(container->read(frame::localeProvider).setLocale("en"));
    sessionviews::LoginController login;
    login.setContainer(container.get());

    wait(login.submitTask(QStringLiteral("12345"), QString::fromLatin1(kOwnerPassword)));
    // The two escapes are the Unicode marks that isolate a left-to-right run, so the sample number
    // keeps its order inside Arabic text too.
    EXPECT_EQ(login.phoneError(),
              QStringLiteral("That phone number isn't valid. Type it as it appears on the phone, like \u2066")
                  + QStringLiteral("0944 123 456\u2069."));
    // A number that cannot be converted is stopped in the form. The count would show a request
    // even if it had failed.
    EXPECT_EQ(gated->calls.value("/auth/login"), 0);

    wait(login.submitTask(QStringLiteral("0944 000 001"), QString()));
    EXPECT_EQ(login.passwordError(), QStringLiteral("Enter your password."));
    EXPECT_EQ(gated->calls.value("/auth/login"), 0);

    wait(login.submitTask(QStringLiteral("0944 000 001"), QStringLiteral("wrong-pass")));
    // Also shows that the error left by the first attempt is cleared by a later one with a good
    // number.
    EXPECT_EQ(login.phoneError(), QString());
    EXPECT_EQ(
        login.errorText(),
        QStringLiteral("Wrong phone number or password. Check both; if you forgot the password, ask the gym owner."));
    // A form left busy after a failure would not take the next attempt.
    EXPECT_FALSE(login.busy());
    EXPECT_FALSE(controller().session());

    wait(login.submitTask(QStringLiteral("0944 000 001"), QString::fromLatin1(kOwnerPassword)));
    EXPECT_EQ(login.errorText(), QString());
    ASSERT_TRUE(controller().session());
    // The typed form with spaces and a leading 0 was converted to the international form the
    // server knows.
    EXPECT_EQ(controller().session()->user.phone, QString::fromLatin1(kOwnerPhone));
}

// A screen's services come only from the app it is given: with a desk's session alive
// in the process, a screen handed anything else finds none rather than that desk's.
TEST_F(SessionTest, ScreensFindTheContainerOnlyThroughTheAppTheyAreGiven)
{
    build(false);
    restore();
    wait(container->read(frame::localeProvider).setLocale("en"));

    // A plain QObject that is no app, so no container can be found through it.
    QObject stranger;
    sessionviews::LoginController lost;
    lost.setApp(&stranger);
    EXPECT_EQ(lost.country(), QStringLiteral("SY"));
    // The fallback texts are Arabic, while the live container is set to English. English here
    // would mean the screen had found that container by another way.
    EXPECT_EQ(lost.texts().value("title").toString(), QString::fromUtf8("تسجيل الدخول"));
    // Without a container there is no language to switch; the check after it shows that the live
    // one kept its own.
    lost.switchLanguage();
    EXPECT_EQ(container->read(frame::localeProvider).state(), QStringLiteral("en"));

    frame::AppScope app(*container);
    sessionviews::LoginController login;
    login.setApp(&app);
    EXPECT_EQ(login.texts().value("title").toString(), QStringLiteral("Sign in"));
    // Once its app is gone, a screen reaches nothing either.
    login.setApp(nullptr);
    EXPECT_EQ(login.texts().value("title").toString(), QString::fromUtf8("تسجيل الدخول"));
}

TEST_F(SessionTest, ForcedPasswordChangeClearsTheSessionFlag)
{
    build(true);
    restore();
    wait(container->read(frame::localeProvider).setLocale("en"));
    // This user was configured with the password change due, so the session arrives with the flag
    // set.
    wait(controller().signIn("+963944000005", "temp-pass-1"));
    ASSERT_TRUE(controller().session());
    EXPECT_TRUE(controller().session()->mustChangePassword);
    QStringList snacks;
    QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                     [&](const QString& t) { snacks << t; });
    sessionviews::ChangePasswordController change;
    change.setContainer(container.get());
    change.setForced(true);
    int closes = 0;
    QObject::connect(&change, &sessionviews::ChangePasswordController::closeRequested, [&] { ++closes; });

    // Local rules first: nothing is sent.
    wait(change.submitTask("temp-pass-1", "1234567", "1234567"));
    EXPECT_EQ(change.newError(), QStringLiteral("At least 8 characters."));
    // The two differ in case alone, which pins the comparison to exact case.
    wait(change.submitTask("temp-pass-1", "new-pass-1", "NEW-PASS-1"));
    EXPECT_EQ(change.confirmError(), QStringLiteral("The passwords don't match."));
    EXPECT_EQ(gated->calls.value("/auth/change-password"), 0);

    // This one passes the local rules and is refused by the server; the flag must survive the
    // refusal.
    wait(change.submitTask("not-the-current", "new-pass-1", "new-pass-1"));
    EXPECT_EQ(change.currentError(), QStringLiteral("The current password is wrong."));
    EXPECT_TRUE(controller().session()->mustChangePassword);

    wait(change.submitTask("temp-pass-1", "new-pass-1", "new-pass-1"));
    EXPECT_EQ(change.currentError(), QString());
    EXPECT_EQ(change.errorText(), QString());
    EXPECT_FALSE(controller().session()->mustChangePassword);
    // The flag is cleared in the stored copy too, or the next offline start would ask for the
    // change again.
    EXPECT_EQ(key("session_must_change_password"), QStringLiteral("false"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Password changed.")});
    // In forced mode the screen does not ask to be closed, even after success.
    EXPECT_EQ(closes, 0);
}

TEST_F(SessionTest, SignInOnAnUnusableDatabaseEndsWithTheLocalSaveText)
{
    profileDatabase = true;
    QStringList skipped;
    for (const auto& c : test::kUnusableFiles) {
        SCOPED_TRACE(c.name);
        QTemporaryDir profile;
        test::layOutUnusableFile(profile.path(), c.fault);
        // Set before build, because the app's own database provider looks for the profile folder
        // when it runs.
        qputenv("KORVANE_PROFILE_DIR", profile.path().toLocal8Bit());
        build(false);
        restore();
        wait(container->read(frame::localeProvider).setLocale("en"));
        sessionviews::LoginController login;
        login.setContainer(container.get());
        // Taken after the start and before the rights are given up, so the comparison covers what
        // the sign-in attempt does.
        const QByteArray before = test::contentAt(profile.path());
        {
            // Ends with this block, so the rights are back before the container is dropped and the
            // folder is read.
            std::optional<test::PermissionBitsCount> bits;
            if (test::needsPermissionBits(c.fault)) bits.emplace();
            if (bits && !bits->ok()) {
                // No continue here: the rest of the round still has to drop the container and
                // restore the folder.
                skipped << c.name;
            } else {
                wait(login.submitTask(QStringLiteral("0944 000 001"), QString::fromLatin1(kOwnerPassword)));
                EXPECT_FALSE(login.busy());
                EXPECT_EQ(login.errorText(), QStringLiteral("Couldn't save on this phone. Try again."));
                EXPECT_FALSE(controller().session());
                // The database is found unusable before the password is sent, so no session is
                // opened on the server that could not be kept here. gated is null if the client
                // was not built at all, which counts as 0.
                EXPECT_EQ(gated ? gated->calls.value("/auth/login") : 0, 0);
            }
        }
        // The database has to be closed before the files are compared and the folder is put back,
        // and the next round's build needs a clean start.
        dropContainer();
        EXPECT_EQ(test::contentAt(profile.path()), before);
        test::restoreFolder(profile.path());
        // The environment belongs to the process and would reach the tests that follow.
        qunsetenv("KORVANE_PROFILE_DIR");
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "file rights could not be given up for: " << skipped.join(", ").toStdString();
}

TEST_F(SessionTest, FormsEndWithATextForFailuresOtherThanTheServersAnswer)
{
    build(true);
    restore();
    wait(container->read(frame::localeProvider).setLocale("en"));

    // Neither the server's answer nor the database: the generic text.
    gated->breakLogin = true;
    sessionviews::LoginController login;
    login.setContainer(container.get());
    wait(login.submitTask(QStringLiteral("0944 000 001"), QString::fromLatin1(kOwnerPassword)));
    EXPECT_FALSE(login.busy());
    EXPECT_EQ(login.errorText(),
              QStringLiteral("Something went wrong. Please try again, and contact support if it keeps happening."));
    gated->breakLogin = false;

    // The server takes the new password, then the cleared flag cannot be stored here.
    wait(controller().signIn("+963944000005", "temp-pass-1"));
    ASSERT_TRUE(controller().session());
    sessionviews::ChangePasswordController change;
    change.setContainer(container.get());
    change.setForced(true);
    // Closed after the sign-in and before the change, so the server's part can succeed and the
    // local save cannot.
    wait(database->close());
    wait(change.submitTask("temp-pass-1", "new-pass-1", "new-pass-1"));
    EXPECT_FALSE(change.busy());
    EXPECT_EQ(change.errorText(), QStringLiteral("Couldn't save on this phone. Try again."));
    // Shows that the server was asked, so the text above comes from the save that followed and not
    // from an earlier stop.
    EXPECT_EQ(gated->calls.value("/auth/change-password"), 1);
}

TEST_F(SessionTest, SupportButtonOpensTheChatOrSaysWhereToWrite)
{
    build(false);
    // The contacts come from this stored session: it has a WhatsApp number and no phone number,
    // which the two checks on the button follow.
    wait(session::SessionRepository(*database).save(storedSession()));
    secure.values.insert("auth.token", "tok-1");
    restore();
    wait(container->read(frame::localeProvider).setLocale("en"));
    QStringList snacks;
    QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                     [&](const QString& t) { snacks << t; });
    // The chat's failure comes with a "Copy number" action.
    QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::actionMessageRequested,
                     [&](const frame::SnackAction& a) { snacks << a.text; });

    sessionviews::SupportButtonController button;
    button.setContainer(container.get());
    EXPECT_TRUE(button.hasWhatsApp());
    EXPECT_FALSE(button.hasPhone());
    QList<QUrl> opened;
    bool answer = true;
    // Replaces the system call. answer is captured by reference, so changing it later changes what
    // the next click gets back.
    button.opener = [&](const QUrl& u) {
        opened << u;
        return answer;
    };
    button.openChat(QStringLiteral("Hello, I forgot"));
    ASSERT_EQ(opened.size(), 1);
    // The link takes the number without its plus sign, and the message is percent-encoded: the
    // comma becomes %2C and each space %20.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://wa.me/963944000100?text=Hello%2C%20I%20forgot"));
    EXPECT_TRUE(snacks.isEmpty());

    answer = false;
    button.openChat(QStringLiteral("x"));
    // When nothing opens, the user gets the number itself, isolated so that it reads left to
    // right. The list also shows that the failure gives one message, whichever of the two signals
    // carries it.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Couldn't open WhatsApp. Message us on \u2066+963944000100\u2069")});
}

// The plug-in's launcher with the system call recorded.
class AnsweringLauncher : public platform::QtUrlLauncher {
public:
    // The base is built before launched and answer exist. That works as long as its constructor
    // keeps the function without calling it, since the lambda uses both members.
    AnsweringLauncher()
        : QtUrlLauncher(nullptr, [this](const QUrl& u) {
              launched << u.toString(QUrl::FullyEncoded);
              return answer;
          })
    {
    }
    QStringList launched;
    bool answer = true;
};

TEST_F(SessionTest, SupportButtonOpensThroughTheAppsOneOpener)
{
    build(false);
    wait(session::SessionRepository(*database).save(storedSession()));
    secure.values.insert("auth.token", "tok-1");
    restore();
    wait(container->read(frame::localeProvider).setLocale("en"));
    QStringList snacks;
    QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                     [&](const QString& t) { snacks << t; });
    QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::actionMessageRequested,
                     [&](const frame::SnackAction& a) { snacks << a.text; });
    // Published under the name the app looks up, for as long as this object lives. The button
    // below gets no opener of its own, so its click has to find this one.
    test::PublishedService<AnsweringLauncher> launcher(platform::kUrlLauncherService);

    sessionviews::SupportButtonController button;
    button.setContainer(container.get());
    button.openChat(QStringLiteral("Hi"));
    EXPECT_EQ(launcher->launched, QStringList{QStringLiteral("https://wa.me/963944000100?text=Hi")});
    EXPECT_TRUE(snacks.isEmpty());

    // The opener's answer is the button's: nothing opened, the number to write to.
    launcher->answer = false;
    button.openChat(QStringLiteral("Hi"));
    // 2 shows that the second click tried to open the link again before giving the number.
    EXPECT_EQ(launcher->launched.size(), 2);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Couldn't open WhatsApp. Message us on \u2066+963944000100\u2069")});
}

}  // namespace session_test
