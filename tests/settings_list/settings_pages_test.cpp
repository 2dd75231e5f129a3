// The owner's gym settings against the development server run in this process, signed in
// through the real session: the exact bodies of each save, the session's gym afterwards,
// the list's rows that follow it, and how a refused or unreadable answer ends.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/settings/views/settings_list_views.h"
#include "app/sync/core/sync_providers.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/forwarding_store.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <vector>

#include <thread>

using namespace korvane;
using korvane::test::await;
using korvane::test::spinUntil;

namespace settings_pages_test {

// Used twice, for the user placed in the server's config and for the sign-in, so both always
// match.
constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kOwnerPassword = "owner-pass-1";
// Expected when an answer arrives but cannot be read as a gym.
const QString kGeneric =
    QStringLiteral("Something went wrong. Please try again, and contact support if it keeps happening.");
// Expected when the request ends in a network error.
const QString kNeedsInternet =
    QStringLiteral("This action needs an internet connection. Check the connection and try again.");

// The real client, recording each body sent; it can stand for a lost connection or a
// server whose answer cannot be read.
class RecordingClient : public server::ApiClient {
public:
    explicit RecordingClient(server::ApiClientConfig config) : inner_(std::move(config)) {}
    struct Sent {
        QString method, path;
        QByteArray body;  // compact JSON, as it goes on the wire
    };
    // Every request in the order it was made, including those that are answered here and never
    // reach the server.
    QList<Sent> sent;
    // Both flags act only on the path "/gym", whatever the method. Other requests still go to the
    // real server, so the session stays usable.
    bool offline = false;
    bool unreadable = false;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        QByteArray json;
        // Any other kind of body is recorded as empty. QJsonObject keeps its keys sorted, so the
        // compact text is the same on each run and tests can compare it byte for byte.
        if (const auto* o = std::get_if<QJsonObject>(&body)) json = QJsonDocument(*o).toJson(QJsonDocument::Compact);
        // Recorded before the first wait, so a request counts as sent while its answer is still
        // open. That is why waitForPatch() also asks for an idle page.
        sent.append({QString::fromLatin1(method), path, json});
        if (path == QLatin1String("/gym") && (offline || unreadable)) {
            // As a real answer comes: later, not before the caller goes on.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Thrown after the wait, so the error reaches the caller through its co_await, as a
            // late network failure would. If both flags were set, this one would win.
            if (offline) throw server::ApiException(server::ApiErrorCode::network);
            // A well-formed answer whose "data" is a string instead of an object: the request
            // succeeds and reading the gym from it fails.
            co_return QJsonObject{{QStringLiteral("data"), QStringLiteral("not a gym")}};
        }
        co_return co_await inner_.apiRequest(method, path, body, query);
    }
    QCoro::Task<> download(QUrl url, QString filePath) override { co_await inner_.download(url, filePath); }

    // Counts refused saves as well as accepted ones, since both are recorded when sent. Tests
    // number their saves by the size of this list.
    QList<QByteArray> gymPatches() const
    {
        QList<QByteArray> out;
        for (const Sent& s : sent)
            if (s.method == QLatin1String("PATCH") && s.path == QLatin1String("/gym")) out << s.body;
        return out;
    }

private:
    server::HttpApiClient inner_;
};

// Each test gets its own server, database files and signed-in owner in a temporary folder. Page
// controllers take `scope`, saves are checked through `recorder`, and the result is read from the
// session.
class SettingsPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.users.push_back({"Owner", kOwnerPhone, "owner", devserver::hashPassword(kOwnerPassword, 1000), false});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free one, so test runs do not collide. It is bound here,
        // before the client is configured, because the client's base address needs the number.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // The server listens on its own thread, leaving this one free to run the event loop that
        // the client and the pages need.
        thread = std::thread([this] { server->listen(); });

        std::vector<frame::ProviderOverride> o{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-9"}),
            frame::overrideWith(server::secureStoreProvider,
                                [this](frame::ProviderContainer&) {
                                    // The container owns only this forwarding object; the stored
                                    // secrets stay in the fixture's `secure`.
                                    return std::unique_ptr<server::SecureStore>(
                                        std::make_unique<test::ForwardingStore>(secure));
                                }),
            frame::overrideWith(
                frame::appDatabaseProvider,
                [this](frame::ProviderContainer&) { return db::AppDatabase::open(dir.filePath("desk.sqlite")); }),
            frame::overrideWith(server::apiClientProvider,
                                [this](frame::ProviderContainer& c) {
                                    server::ApiClientConfig config;
                                    config.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
                                    // The callbacks below keep plain pointers to these two objects
                                    // of the container, so they may run only while the container
                                    // lives.
                                    sync::DeviceIdentity* identity = &c.read(sync::deviceIdentityProvider);
                                    server::SecureTokenStore* tokens = &c.read(server::secureTokenStoreProvider);
                                    config.deviceId = [identity] { return identity->deviceId(); };
                                    config.appVersion = QStringLiteral("1.0.0");
                                    config.languageCode = [] { return QStringLiteral("en"); };
                                    config.token = [tokens] { return tokens->read(); };
                                    config.onUnauthorized = [] {};
                                    config.onAppVersionHeaders = [](QString, QString) {};
                                    auto api = std::make_unique<RecordingClient>(std::move(config));
                                    // Not owned: the container keeps the client, and this pointer
                                    // is good from the client's creation until container.reset().
                                    // Signing in creates the client, so it is set before a test
                                    // body starts.
                                    recorder = api.get();
                                    return std::unique_ptr<server::ApiClient>(std::move(api));
                                }),
        };
        for (auto& b : session::sessionBindings()) o.push_back(std::move(b));
        container = std::make_unique<frame::ProviderContainer>(std::move(o));
        // The expected texts in the tests are English, so the language must not depend on the PC.
        await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        // The session's first load has to finish before the sign-in, so that the two do not run
        // into each other.
        await(session::sessionController(*container).future());
        await(session::sessionController(*container).signIn(kOwnerPhone, kOwnerPassword));
        ASSERT_TRUE(session::sessionController(*container).session());
        QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& text) { snacks << text; });
        scope = std::make_unique<frame::AppScope>(*container);
        // Drops the requests of the sign-in. Tests can then count their own from zero.
        recorder->sent.clear();
    }
    // Takes things down from the user's side inwards: the scope, then the database and the
    // container, and the server last, so a late request still finds it listening.
    void TearDown() override
    {
        scope.reset();
        // gtest calls TearDown also when an ASSERT ended SetUp early, so the container, the server
        // and the thread may each be missing.
        if (container) {
            // Lets work that is still queued in the event loop run before the database under it is
            // closed.
            test::spinFor(50);
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        if (server) server->stop();
        // Destroying a std::thread that is still joinable ends the whole program, so it is joined
        // after the server was told to stop.
        if (thread.joinable()) thread.join();
    }

    // Returns a copy of what the session holds, so a test can keep it and compare after a save. It
    // needs a signed-in session.
    server::GymSettings gymSettings() const { return session::sessionController(*container).session()->gym.settings; }
    // Waits for the n-th PATCH "/gym" and for `idle` to hold again.
    void waitForPatch(int n, const std::function<bool()>& idle)
    {
        // Both halves are needed: the count rises when the request leaves, and the page is idle
        // only once the answer has been dealt with. Checking idle alone could pass before anything
        // was sent.
        ASSERT_TRUE(spinUntil([&] { return recorder->gymPatches().size() >= n && idle(); }));
    }

    // Declared first and so destroyed last, after the objects that keep files in the folder.
    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    RecordingClient* recorder = nullptr;
    std::unique_ptr<frame::ProviderContainer> container;
    std::unique_ptr<frame::AppScope> scope;
    QStringList snacks;
};

// Finds a row by its "number" entry and not by its place in the list. Without a match the map is
// empty, and each value read from it is empty too.
QVariantMap rowNumbered(const QVariantList& rows, int number)
{
    for (const QVariant& row : rows)
        if (row.toMap().value("number").toInt() == number) return row.toMap();
    return {};
}

TEST_F(SettingsPages, RemindersAreSentLargestFirstAndAnEmptyListIsAllowed)
{
    const struct {
        const char* name;
        QList<int> taps;  // from the default [2, 1]
        const char* body;
        QList<qint64> stored;
        QString row;
    } cases[] = {
        {"one, seven, three",
         {2, 1, 1, 7, 3},
         R"({"settings":{"reminder_days_before":[7,3,1]}})",
         {7, 3, 1},
         QStringLiteral("7 days before · 3 days before · 1 day before")},
        {"none",
         {7, 3, 1},
         R"({"settings":{"reminder_days_before":[]}})",
         {},
         QStringLiteral("No reminders — pick at least one day.")},
    };
    settingsviews::SettingsListController list;
    // One list stays open through all the saves, so its subtitle has to follow the session without
    // being set up again.
    list.setApp(scope.get());
    EXPECT_EQ(rowNumbered(list.rows(), 7).value("subtitle").toString(), QStringLiteral("2 days before · 1 day before"));
    int patches = 0;
    // The cases build on each other. From [2, 1], tapping 2 and 1 clears them and 1, 7, 3 are
    // added, which goes out as [7,3,1]. The second case starts from that saved list and taps all
    // three away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settingsviews::RemindersController form;
        QSignalSpy done(&form, &settingsviews::RemindersController::done);
        form.setApp(scope.get());
        ASSERT_TRUE(form.ready());
        for (const int day : c.taps) form.toggle(day);
        form.submit();
        // True as soon as submit() returns, before the event loop has run, so a second press
        // during the save can be told apart.
        EXPECT_TRUE(form.saving());
        waitForPatch(++patches, [&] { return !form.saving(); });
        EXPECT_EQ(recorder->gymPatches().last(), QByteArray(c.body));
        // As vectors: comparing two empty QLists hands memcmp a null pointer.
        const QList<qint64> stored = gymSettings().reminderDaysBefore;
        EXPECT_EQ(std::vector<qint64>(stored.cbegin(), stored.cend()),
                  std::vector<qint64>(c.stored.cbegin(), c.stored.cend()));
        // The signal that ends the page comes exactly once for each save.
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(snacks.last(), QStringLiteral("Saved"));
        EXPECT_EQ(rowNumbered(list.rows(), 7).value("subtitle").toString(), c.row);
    }
    // Saving the reminders must leave the gym's other settings alone.
    EXPECT_TRUE(gymSettings().staffCanOverridePrice == false);
}

TEST_F(SettingsPages, AtMostFiveReminderDaysAndAChosenOneCanAlwaysGo)
{
    settingsviews::RemindersController form;
    form.setApp(scope.get());
    ASSERT_TRUE(form.ready());
    // The form starts with 2 and 1, so these three fill it to the limit of five.
    for (const int day : {3, 4, 5}) form.toggle(day);
    ASSERT_EQ(form.chosen().size(), 5);
    const auto enabledOf = [&](int day) {
        for (const QVariant& chip : form.chips())
            if (chip.toMap().value("day").toInt() == day) return chip.toMap().value("enabled").toBool();
        return false;
    };
    EXPECT_FALSE(enabledOf(6));
    EXPECT_FALSE(enabledOf(7));
    EXPECT_TRUE(enabledOf(1));
    // A tap on a sixth day changes nothing; it does not push out an older choice.
    form.toggle(6);
    EXPECT_FALSE(form.chosen().contains(6));
    // Taking 1 away leaves four days, which makes room for the 6 that was turned down just before.
    form.toggle(1);
    form.toggle(6);
    EXPECT_TRUE(form.chosen().contains(6));
    EXPECT_FALSE(form.chosen().contains(1));
    EXPECT_EQ(form.hint(), QStringLiteral("Choose up to 5 days."));
    EXPECT_FALSE(form.hintWarns());
    // Nothing is sent before Save.
    EXPECT_TRUE(recorder->gymPatches().isEmpty());
}

TEST_F(SettingsPages, DigitsAndPriceOverrideSendTheirOneKeyAndTheDeviceFollows)
{
    settingsviews::DigitStyleController digits;
    digits.setApp(scope.get());
    ASSERT_TRUE(digits.editable());
    ASSERT_EQ(digits.style(), QStringLiteral("western"));
    digits.choose(QStringLiteral("eastern"));
    // The check runs before the event loop does, so choose() itself must lock the control.
    EXPECT_FALSE(digits.editable());  // while its save runs
    waitForPatch(1, [&] { return !digits.busy(); });
    EXPECT_EQ(recorder->gymPatches().last(), QByteArray(R"({"settings":{"digits":"eastern"}})"));
    EXPECT_EQ(digits.style(), QStringLiteral("eastern"));
    // The digits that this device displays are a provider of their own, and it has to follow the
    // gym's setting once the save is answered.
    EXPECT_EQ(container->read(frame::digitStyleProvider).state(), frame::DigitSetting::eastern);

    settingsviews::PriceOverrideController price;
    price.setApp(scope.get());
    ASSERT_FALSE(price.value());
    price.toggle(true);
    EXPECT_TRUE(price.busy());
    EXPECT_FALSE(price.value());  // the session's value until the answer
    waitForPatch(2, [&] { return !price.busy(); });
    // The body carries only the key that was changed. The digits saved a moment ago are not sent
    // again, yet must still be there afterwards.
    EXPECT_EQ(recorder->gymPatches().last(), QByteArray(R"({"settings":{"staff_can_override_price":true}})"));
    EXPECT_TRUE(price.value());
    // The other settings keys stayed as they were on the server.
    EXPECT_EQ(gymSettings().digits, server::Digits::eastern);
    // These two controls save in place without a "Saved" message, unlike the reminders page.
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(SettingsPages, ANotificationToggleSendsAllFiveKeysWithOnlyItsOwnChanged)
{
    settingsviews::NotificationPreferencesController prefs;
    prefs.setApp(scope.get());
    ASSERT_TRUE(prefs.ready());
    ASSERT_EQ(prefs.toggles().size(), 5);
    const char* const fields[] = {"expiring", "whatsapp", "money_alerts", "sync", "payments"};
    // "sync" first turned off stays off while the others are toggled.
    prefs.setToggle(QStringLiteral("sync"), false);
    waitForPatch(1, [&] { return !prefs.saving(); });
    // Two adjacent raw strings form one JSON text, with the keys in alphabetical order as
    // QJsonObject writes them.
    EXPECT_EQ(recorder->gymPatches().last(),
              QByteArray(R"({"settings":{"notifications":{"expiring":true,"money_alerts":true,"payments":true,)"
                         R"("sync":false,"whatsapp":true}}})"));
    int patches = 1;
    for (const char* field : fields) {
        // It is already off from the first save, and its place in the other bodies is what the
        // loop checks.
        if (QLatin1String(field) == QLatin1String("sync")) continue;
        SCOPED_TRACE(field);
        prefs.setToggle(QString::fromLatin1(field), false);
        EXPECT_TRUE(prefs.saving());
        waitForPatch(++patches, [&] { return !prefs.saving(); });
        QJsonObject expected{
            {"expiring", true}, {"whatsapp", true}, {"money_alerts", true}, {"sync", false}, {"payments", true}};
        expected[QLatin1String(field)] = false;
        // Parsed before comparing, so only the content counts here. The exact bytes were checked
        // once above.
        const QJsonObject sent = QJsonDocument::fromJson(recorder->gymPatches().last()).object();
        EXPECT_EQ(sent, QJsonObject({{"settings", QJsonObject{{"notifications", expected}}}}));
        EXPECT_EQ(gymSettings().notifications.toJson(), expected);
        // Back on before the next field, so each body has two values off at most: "sync" and the
        // field being tested. With the first save that makes nine patches in all.
        prefs.setToggle(QString::fromLatin1(field), true);
        waitForPatch(++patches, [&] { return !prefs.saving(); });
    }
    EXPECT_FALSE(gymSettings().notifications.sync);
    EXPECT_TRUE(gymSettings().notifications.payments);
}

TEST_F(SettingsPages, ThisPcHasNoNotificationsAndOffersNoButton)
{
    settingsviews::NotificationPreferencesController prefs;
    prefs.setApp(scope.get());
    // The permission is found out asynchronously and its text is empty until then.
    ASSERT_TRUE(spinUntil([&] { return !prefs.permission().isEmpty(); }));
    EXPECT_EQ(prefs.permission(), QStringLiteral("unavailable"));
    EXPECT_EQ(prefs.permissionText(), QStringLiteral("Notifications are not available on this device."));
}

// Each page action, first without a connection, then with an answer that cannot be read:
// the flag clears, the old values stay, the page says why, and a later save works.
TEST_F(SettingsPages, FailedSavesKeepTheOldValuesAndShowWhy)
{
    const struct {
        const char* name;
        bool offline;
        QString text;
    } failures[] = {{"offline", true, kNeedsInternet}, {"unreadable answer", false, kGeneric}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Exactly one of the two flags is on in each round, and both go off again before the
        // retry.
        recorder->offline = f.offline;
        recorder->unreadable = !f.offline;
        const server::GymSettings before = gymSettings();
        // The recorder keeps counting across the rounds. Each round sends six patches, four that
        // fail and two that succeed, so the second one starts from six.
        int patches = int(recorder->gymPatches().size());

        settingsviews::RemindersController form;
        form.setApp(scope.get());
        form.toggle(5);
        form.submit();
        waitForPatch(++patches, [&] { return !form.saving(); });
        EXPECT_EQ(form.error(), f.text);
        // The form keeps the choice that was not saved, which lets the retry below submit again
        // without tapping 5.
        EXPECT_TRUE(form.chosen().contains(5));

        // Removes the "Saved" messages left by the round before, so the list compared below holds
        // only this round's failures.
        snacks.clear();
        settingsviews::DigitStyleController digits;
        digits.setApp(scope.get());
        digits.choose(QStringLiteral("eastern"));
        waitForPatch(++patches, [&] { return !digits.busy(); });
        EXPECT_TRUE(digits.editable());
        EXPECT_EQ(digits.style(), QStringLiteral("western"));

        settingsviews::PriceOverrideController price;
        price.setApp(scope.get());
        price.toggle(true);
        waitForPatch(++patches, [&] { return !price.busy(); });
        EXPECT_FALSE(price.value());

        settingsviews::NotificationPreferencesController prefs;
        prefs.setApp(scope.get());
        prefs.setToggle(QStringLiteral("payments"), false);
        waitForPatch(++patches, [&] { return !prefs.saving(); });
        // "payments" is the last of the five toggles, and it must show the session's value again
        // after the refused save.
        EXPECT_TRUE(prefs.toggles().last().toMap().value("value").toBool());

        // One message each from the digits, the price override and the notifications. The
        // reminders page shows its failure in the form instead.
        EXPECT_EQ(snacks, QStringList({f.text, f.text, f.text}));
        EXPECT_EQ(gymSettings(), before);

        // The page is still usable: with the server back, the same save goes through.
        recorder->offline = recorder->unreadable = false;
        // The same form object sends its kept choice, so a failure must not leave it locked.
        form.submit();
        waitForPatch(++patches, [&] { return !form.saving(); });
        EXPECT_TRUE(form.error().isEmpty());
        EXPECT_TRUE(gymSettings().reminderDaysBefore.contains(5));
        const QList<qint64> restored{2, 1};
        form.toggle(5);
        form.submit();
        waitForPatch(++patches, [&] { return !form.saving(); });
        // An ASSERT because the next round depends on it: if 5 were still stored, its toggle(5)
        // would take the day away instead of adding it.
        ASSERT_EQ(gymSettings().reminderDaysBefore, restored);
    }
}

TEST_F(SettingsPages, TheListShowsTheSignedInOwnerAndTheGym)
{
    settingsviews::SettingsListController list;
    list.setApp(scope.get());
    EXPECT_EQ(list.headerName(), QStringLiteral("Owner"));
    // U+2066 and U+2069 isolate the gym's name as left-to-right text, so it cannot disturb the
    // order of the rest of the line.
    EXPECT_EQ(list.headerLine(), QStringLiteral("\u2066Test Gym\u2069 · Owner"));
    EXPECT_EQ(list.rows().size(), 32);
    EXPECT_EQ(rowNumbered(list.rows(), 3).value("subtitle").toString(), QStringLiteral("Test Gym"));
    // A row that was not found would give an empty subtitle as well; the key checked next proves
    // that row 12 is there.
    EXPECT_EQ(rowNumbered(list.rows(), 12).value("subtitle").toString(), QString());
    EXPECT_EQ(rowNumbered(list.rows(), 12).value("key").toString(), QStringLiteral("settings-notifications"));
}

}  // namespace settings_pages_test
