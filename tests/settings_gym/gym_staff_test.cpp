// The gym profile and the staff page against the development server run in this
// process, signed in as the owner through the real session: the exact requests each
// page action sends, what the desk keeps afterwards, the offline list and the texts a
// refusal or an unreadable answer leaves on the page.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "app/server/server_texts.h"
#include "app/server/session/session_providers.h"
#include "app/settings/data/gym_profile.h"
#include "app/settings/data/staff_repository.h"
#include "app/settings/views/gym_details.h"
#include "app/settings/views/staff_views.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;
using namespace korvane::settings;
using korvane::test::await;
using korvane::test::spinUntil;

namespace gym_staff_test {

// Drives the gym profile form, the staff page with its sheets and tiles, and the time-zone picker
// from the outside, the way their views would. Most tests start a development server and a
// provider container, sign the owner in and then compare three things: the requests that a
// recording client noted, the rows in the desk's database and the texts on the page. Calling
// start() comes first in those tests, since it creates the container, the recorder and the session
// that the other helpers read. Refusal texts and the picker need no server and use the objects
// alone.
constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kOwnerPassword = "owner-pass-1";
// The English text; the tests with unreadable answers expect exactly this one, whichever page
// shows it.
const QString generic = server::texts::unexpectedError.pick(true);

// Wraps a plain value for a callback that has to return a task; it finishes without waiting for
// anything.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

// The container wants to own its secure store, while the fixture keeps the fake one. This thin
// object is what the container owns and destroys; the fake must outlive it, which holds because
// TearDown resets the container first.
class SecureStoreRef : public server::SecureStore {
public:
    explicit SecureStoreRef(test::FakeSecureStore& s) : s_(s) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await s_.read(key); }
    QCoro::Task<> write(QString key, QString value) override { co_await s_.write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await s_.remove(key); }

private:
    test::FakeSecureStore& s_;
};

// The real client; notes each request as "METHOD path body", and on demand fails every
// request as without a connection, or answers one path with data the app cannot read.
class RecordingClient : public server::ApiClient {
public:
    explicit RecordingClient(std::unique_ptr<server::ApiClient> inner) : inner_(std::move(inner)) {}
    QStringList requests;
    bool offline = false;
    QString malformedPath;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        QString text;
        // Bodies of another kind are noted without text. QJsonObject keeps its keys sorted, so the
        // expected request lines list them alphabetically, whatever order the page set them in.
        if (const auto* object = std::get_if<QJsonObject>(&body)) {
            text = QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact));
        }
        // Noted before the offline and malformed checks, so a request that fails counts as sent;
        // an empty list therefore proves that the page did not even try.
        requests << QString::fromLatin1(method) + QLatin1Char(' ') + path
                        + (text.isEmpty() ? QString() : QLatin1Char(' ') + text);
        // The throw happens inside a coroutine and reaches the caller when it awaits the task, as
        // a real network failure would.
        if (offline) throw server::ApiException(server::ApiErrorCode::network);
        // Matches by prefix: "/gym" also covers "/gym/staff". The inner client is not called, so
        // the server's data stays as it was.
        if (!malformedPath.isEmpty() && path.startsWith(malformedPath)) {
            co_return QJsonObject{{"data", QJsonObject{{"unexpected", true}}}};
        }
        co_return co_await inner_->apiRequest(method, path, body, query);
    }
    QCoro::Task<> download(QUrl url, QString path) override { co_await inner_->download(url, path); }

    // The prefix becomes part of a regular expression, so characters with a meaning there would
    // need escaping. The order of sending is kept.
    QStringList sentTo(const QString& prefix) const { return requests.filter(QRegularExpression("^" + prefix)); }

private:
    std::unique_ptr<server::ApiClient> inner_;
};

// SetUp starts nothing but checks the directory, because tests differ in staff and currency and
// pass these to start(). The container, the recorder and the port are unusable before that call.
class GymStaffServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        // The event loop runs for a moment so that work still queued can finish, then the database
        // is closed while the container that owns it exists. The server stops after the desk is
        // gone, and the join comes last because it waits for listen() to end.
        if (container) {
            test::spinFor(50);
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // The demo gym in Syria paid in SYP, its owner signed in on this desk.
    void start(std::vector<devserver::DemoUser> staff = {}, std::string currency = "SYP")
    {
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.gym.country = "SY";
        config.gym.currency = currency;
        config.gym.locale = "ar";
        config.users.push_back({"Owner", kOwnerPhone, "owner", devserver::hashPassword(kOwnerPassword, 1000), false});
        for (auto& u : staff) config.users.push_back(std::move(u));
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });

        std::vector<frame::ProviderOverride> o{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-9"}),
            frame::overrideWith(server::secureStoreProvider,
                                [this](frame::ProviderContainer&) { return std::make_unique<SecureStoreRef>(secure); }),
            frame::overrideWith(frame::appDatabaseProvider,
                                [this](frame::ProviderContainer&) {
                                    return db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")));
                                }),
            frame::overrideWith(server::apiClientProvider, [this](frame::ProviderContainer& c) {
                // The client asks the token store at each request, so the token saved by the
                // sign-in is used by the same client afterwards. The pointer stays valid because
                // the container holds both objects.
                server::SecureTokenStore* tokens = &c.read(server::secureTokenStoreProvider);
                auto api = std::make_unique<RecordingClient>(httpClient([tokens] { return tokens->read(); }));
                // A plain pointer to an object the container owns: it is set when the client is
                // first created and must not be used once the container is reset.
                recorder = api.get();
                return std::unique_ptr<server::ApiClient>(std::move(api));
            })};
        for (auto& b : session::sessionBindings()) o.push_back(std::move(b));
        container = std::make_unique<frame::ProviderContainer>(std::move(o));
        await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        // The controller's first load has to finish before the sign-in, or the two could overlap
        // and the later one to end would decide the session.
        await(session::sessionController(*container).future());
        await(session::sessionController(*container).signIn(kOwnerPhone, kOwnerPassword));
        ASSERT_TRUE(session::sessionController(*container).session());
        // Signing in applied the gym's language; the pages are read in English here.
        await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        // Messages meant for the screen are collected as plain texts, so a test can compare what
        // the user would have read.
        QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& text) { snacks << text; });
        // Drops the requests of the sign-in, so a test can compare the whole list with what its
        // own actions sent.
        recorder->requests.clear();
    }

    // Takes the token source from outside, so the container's client and the tests' separate ones
    // share the remaining settings. The port must already be bound, as it becomes part of the
    // address.
    std::unique_ptr<server::HttpApiClient> httpClient(std::function<QCoro::Task<std::optional<QString>>()> token)
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = std::move(token);
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }
    // A client of its own, signed in with the phone and password given.
    std::unique_ptr<server::HttpApiClient> signedInClient(const QString& phone, const QString& password)
    {
        // The slot is filled after the login and read at each later request. This client does not
        // pass through the recorder, so what it sends stays out of the request list.
        auto token = std::make_shared<std::optional<QString>>();
        auto client = httpClient([token] { return readyValue(*token); });
        *token = await(client->login({"desk-2", "DESK-2", "windows", "1.0.0"}, password, phone)).token;
        return client;
    }

    db::AppDatabase& database() { return container->read(frame::appDatabaseProvider); }
    server::Gym sessionGym() { return session::sessionController(*container).session()->gym; }
    StaffPorts staffPorts() { return staffPortsOf(*container); }

    // Sorted by id, which puts the owner first and lets tests pick an account by its position.
    QList<db::UserRow> storedUsers()
    {
        db::Query q;
        q.orderBy = QStringLiteral("\"id\"");
        return await(database().select(database().users(), q));
    }
    // One text per plan, such as "1:USD"; a plan without a currency gives "1:" and so stays
    // distinguishable.
    QStringList storedPlanCurrencies()
    {
        db::Query q;
        q.orderBy = QStringLiteral("\"id\"");
        QStringList out;
        for (const db::PlanRow& p : await(database().select(database().plans(), q)))
            out << QStringLiteral("%1:%2").arg(p.id).arg(p.currency.value_or(QString()));
        return out;
    }

    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    RecordingClient* recorder = nullptr;
    std::unique_ptr<frame::ProviderContainer> container;
    QStringList snacks;
};

devserver::DemoUser devStaff(const char* name, const char* phone, const char* role,
                             const char* password = "staff-pass-1")
{
    return {name, phone, role, devserver::hashPassword(password, 1000), false};
}

// ---- The profile ----------------------------------------------------------------------------

TEST_F(GymStaffServer, ProfileSaveSendsTheSixKeysAndTheAnswerBecomesTheSessionsGym)
{
    start();
    // The form's input on the left, the exact request on the right. Neither case chooses a
    // currency, yet SYP is sent, taken from the gym the form was opened with.
    const struct {
        const char *name, *phone, *city, *locale;
        const char* sent;
    } cases[] = {
        // The phone in E.164 for the gym's country; a city of spaces is no city.
        {" Iron House ", "0944 123 456", "   ", "en",
         R"(PATCH /gym {"city":null,"currency":"SYP","locale":"en","name":"Iron House","phone":"+963944123456","timezone":"Europe/Istanbul"})"},
        // An empty phone clears the gym's; only the language changed, all six go.
        {"Iron House", "", "Homs", "ar",
         R"(PATCH /gym {"city":"Homs","currency":"SYP","locale":"ar","name":"Iron House","phone":null,"timezone":"Europe/Istanbul"})"},
    };
    // Each round opens a new form on the session's gym, so the second starts from the answer to
    // the first and must clear the number stored there.
    for (const auto& c : cases) {
        recorder->requests.clear();
        snacks.clear();
        GymDetailsForm form;
        form.setPorts(gymDetailsPortsOf(*container));
        ASSERT_TRUE(form.loaded());
        QSignalSpy closes(&form, &GymDetailsForm::closeRequested);
        form.setName(QString::fromUtf8(c.name));
        form.setPhone(QString::fromUtf8(c.phone));
        form.setCity(QString::fromUtf8(c.city));
        form.chooseTimeZone(QStringLiteral("Europe/Istanbul"));
        form.chooseLocale(QString::fromLatin1(c.locale));
        // On failure the form's general error is printed, which usually tells more than a bare
        // false.
        ASSERT_TRUE(await(form.save())) << form.generalError().toStdString();
        EXPECT_EQ(recorder->requests, QStringList{QString::fromUtf8(c.sent)});
        EXPECT_FALSE(form.saving());
        EXPECT_EQ(snacks, QStringList{"Saved"});
        EXPECT_EQ(closes.size(), 1);
        const server::Gym gym = sessionGym();
        EXPECT_EQ(gym.name, QStringLiteral("Iron House"));
        EXPECT_EQ(gym.locale, QString::fromLatin1(c.locale));
        EXPECT_EQ(gym.timezone, QStringLiteral("Europe/Istanbul"));
        // The first character decides: an empty input ends at once and expects no number at all,
        // not an empty text.
        EXPECT_EQ(gym.phone, *c.phone ? std::optional<QString>("+963944123456") : std::nullopt);
        // The gym's language is for reminders and new staff, not this desk.
        EXPECT_EQ(container->read(frame::localeProvider).state(), QStringLiteral("en"));
    }
    // The next opening reads the stored number without its dial code.
    GymDetailsForm again;
    // The last case cleared the number, so this copy of the gym gets one again. Opening a form
    // just needs the gym, so the other ports stay empty.
    server::Gym withPhone = sessionGym();
    withPhone.phone = QStringLiteral("+963944123456");
    again.setPorts(
        {.updateGym = {}, .gym = [withPhone] { return std::optional(withPhone); }, .english = {}, .showMessage = {}});
    // Neither the country's dial code nor a leading 0 is shown, and the same text can be saved
    // again unchanged.
    EXPECT_EQ(again.phone(), QStringLiteral("944123456"));
}

TEST_F(GymStaffServer, ACurrencyChangeMovesEveryLocalPlanNotDeletedAndAsksForAPriceReview)
{
    start();
    // Three plans in SYP that differ in one point: the second carries a deletion time. They are
    // put straight into the desk's database, as the server is not asked for plans here.
    for (const qint64 id : {1, 2, 3}) {
        db::PlansCompanion plan;
        plan.id = id;
        plan.name = QStringLiteral("Plan %1").arg(id);
        plan.type = db::PlanType::membership;
        plan.durationDays = 30;
        plan.price = 25000;
        plan.currency = std::optional<QString>(QStringLiteral("SYP"));
        plan.audience = db::PlanAudience::all;
        if (id == 2) plan.deletedAt = std::optional<db::DateTime>(db::DateTime::nowUtc());
        await(database().insert(database().plans(), plan));
    }
    auto& notice = container->read(subscriptions::plansCurrencyNoticeProvider);
    auto& prefs = container->read(frame::sharedPreferencesProvider);

    GymDetailsForm form;
    form.setPorts(gymDetailsPortsOf(*container));
    form.chooseCurrency(QStringLiteral("USD"));
    ASSERT_TRUE(await(form.save()));
    EXPECT_EQ(sessionGym().currency, QStringLiteral("USD"));
    // The deleted plan keeps its old currency, while the two others follow the gym.
    EXPECT_EQ(storedPlanCurrencies(), (QStringList{"1:USD", "2:SYP", "3:USD"}));
    EXPECT_EQ(notice.state(), std::optional<QString>("USD"));
    // The notice is also written to the preferences, so it does not depend on this object staying
    // in memory.
    EXPECT_EQ(prefs.getString(subscriptions::plansCurrencyNoticeKey), std::optional<QString>("USD"));

    // Saving "USD" again: no rewrite, no notice.
    await(notice.dismiss());
    // Plan 3 goes back to SYP behind the form's back. A second save that rewrote the plans would
    // turn it into USD again, so "3:SYP" below proves that none took place.
    await(database().customUpdate(QStringLiteral("UPDATE plans SET currency = 'SYP' WHERE id = 3"), {},
                                  {QStringLiteral("plans")}));
    GymDetailsForm second;
    second.setPorts(gymDetailsPortsOf(*container));
    // The form already holds the gym's new currency, so this save changes nothing about it and
    // must skip the plans and the notice.
    EXPECT_EQ(second.currency(), QStringLiteral("USD"));
    ASSERT_TRUE(await(second.save()));
    EXPECT_EQ(storedPlanCurrencies(), (QStringList{"1:USD", "2:SYP", "3:SYP"}));
    EXPECT_EQ(notice.state(), std::nullopt);
}

TEST_F(GymStaffServer, AGymCurrencyOutsideTheTableStaysListedAndChosen)
{
    start({}, "XAF");
    GymDetailsForm form;
    form.setPorts(gymDetailsPortsOf(*container));
    const QStringList codes = form.currencyCodes();
    // The count includes the gym's own code, added to the 17 others; the sort check shows that it
    // takes its place in the order and is not just appended.
    EXPECT_EQ(codes.size(), 18);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // Stops the test here, since an index of -1 would read outside the lists on the next lines.
    ASSERT_GE(form.currencyIndex(), 0);
    EXPECT_EQ(codes[form.currencyIndex()], QStringLiteral("XAF"));
    // A currency without a symbol of its own repeats its code, so the label keeps its two parts.
    EXPECT_EQ(form.currencyOptions()[form.currencyIndex()].toMap()["label"].toString(), QStringLiteral("XAF · XAF"));
    // Choosing another one still lists the gym's.
    form.chooseCurrency(QStringLiteral("USD"));
    EXPECT_TRUE(form.currencyCodes().contains(QStringLiteral("XAF")));
    EXPECT_EQ(form.currencyOptions()[form.currencyIndex()].toMap()["label"].toString(), QStringLiteral("USD · $"));
    // In Arabic the symbol is the Arabic one.
    EXPECT_EQ(gymCurrencyItemText(QStringLiteral("SYP"), true), QString::fromUtf8("SYP · ل.س"));
}

// ---- Staff ----------------------------------------------------------------------------------

TEST_F(GymStaffServer, TheListStoresEveryAccountAndShowsAllButTheOwnerInTheServersOrder)
{
    // The accounts are created in this order after the owner. Zaid before Adam is not
    // alphabetical, which lets the test tell the server's order from a sorted one.
    start({devStaff("Zaid", "+963944000002", "staff"), devStaff("Adam", "+963944000003", "checkin")});
    StaffScreenController page;
    auto app = std::make_unique<frame::AppScope>(*container);
    page.setApp(app.get());
    // The page loads in the background, so the event loop has to run until the list is there.
    ASSERT_TRUE(spinUntil([&] { return page.body() == QLatin1String("list"); }));
    EXPECT_FALSE(page.offline());
    QStringList names;
    for (const server::User& u : page.users()) names << u.name;
    EXPECT_EQ(names, (QStringList{"Zaid", "Adam"}));
    QStringList stored;
    for (const db::UserRow& u : storedUsers()) stored << u.name;
    // The owner is stored although the page hides that account, so the filter belongs to the page
    // and not to the storing.
    EXPECT_EQ(stored, (QStringList{"Owner", "Zaid", "Adam"}));
    const QVariantMap adam = page.rows()[1].toMap();
    // The number sits between direction marks so that its plus sign stays in front in a
    // right-to-left line; a comparison with the bare number would fail.
    EXPECT_EQ(adam["subtitle"].toString(),
              frame::bidiIsolate(QStringLiteral("+963944000003")) + QStringLiteral(" · Check-in only · Active"));
    EXPECT_EQ(adam["icon"].toString(), QStringLiteral("qr"));
}

TEST_F(GymStaffServer, OfflineTheListComesFromTheStoredRowsByNameWithoutDeletedOnesOrTheOwner)
{
    start();
    // Each row tests one rule: the owner is left out, Zaid is inactive but stays listed, Basel is
    // deleted and disappears. By id Zaid comes before Adam, so the expected order can only come
    // from the names.
    const struct {
        qint64 id;
        const char* name;
        db::UserRole role;
        bool deleted, active;
    } rows[] = {{1, "Owner", db::UserRole::owner, false, true},
                {20, "Zaid", db::UserRole::staff, false, false},
                {21, "Basel", db::UserRole::staff, true, true},
                {22, "Adam", db::UserRole::checkin, false, true}};
    for (const auto& r : rows) {
        db::UsersCompanion row =
            db::UsersCompanion::insert(QString::fromLatin1(r.name), QStringLiteral("+9639440001%1").arg(r.id), r.role);
        row.id = r.id;
        row.isActive = r.active;
        if (r.deleted) row.deletedAt = std::optional<db::DateTime>(db::DateTime::nowUtc());
        // Inserting or updating lets the owner's row with id 1 be written even if the desk already
        // has one.
        await(database().insertOrUpdate(database().users(), row));
    }
    // Set after start(), since the sign-in needs the server.
    recorder->offline = true;
    auto app = std::make_unique<frame::AppScope>(*container);
    {
        StaffScreenController page;
        page.setApp(app.get());
        ASSERT_TRUE(spinUntil([&] { return page.body() == QLatin1String("list"); }));
        EXPECT_TRUE(page.offline());
        EXPECT_EQ(page.texts()["offline"].toString(), QStringLiteral("Offline — showing the last saved list."));
        QStringList names;
        for (const server::User& u : page.users()) names << u.name;
        EXPECT_EQ(names, (QStringList{"Adam", "Zaid"}));
        // Zaid is second by name and inactive, which changes the icon in place of the one for the
        // role.
        EXPECT_EQ(page.rows()[1].toMap()["icon"].toString(), QStringLiteral("person-off"));
    }

    // Back online, a page opened again asks the server and keeps its order.
    recorder->offline = false;
    StaffScreenController later;
    later.setApp(app.get());
    // Waiting for the list alone could end on a stored one, so the page must also say that it is
    // not offline.
    ASSERT_TRUE(spinUntil([&] { return later.body() == QLatin1String("list") && !later.offline(); }));
    // The server has just the owner, who is not shown. The rows written to the desk by hand do not
    // appear, so a fresh answer is not mixed with them.
    EXPECT_TRUE(later.users().isEmpty());
}

TEST_F(GymStaffServer, CreateSwitchAndResetSendExactBodiesAndTheServerHoldsTheAccountToThem)
{
    start();
    StaffAddSheetState add;
    add.setPorts(staffPorts());
    // Puts the sheet into its starting state, so it comes before the fields are filled.
    add.begin();
    QSignalSpy closes(&add, &StaffAddSheetState::closeRequested);
    add.setName(QStringLiteral("  Rana  "));
    add.setPhone(QStringLiteral("0944 555 666"));
    add.setPassword(QStringLiteral("pass wor"));  // eight characters, a space among them
    add.chooseRole(QStringLiteral("checkin"));
    ASSERT_TRUE(await(add.submit())) << add.errorText().toStdString();
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(snacks, QStringList{"Rana added."});
    // The name is trimmed and the number turned into its international form, but the password goes
    // out as typed, with its space: trimming or changing it would lock the new account out.
    EXPECT_EQ(recorder->sentTo("POST /gym/staff"),
              QStringList{
                  R"(POST /gym/staff {"name":"Rana","password":"pass wor","phone":"+963944555666","role":"checkin"})"});
    const QList<db::UserRow> stored = storedUsers();
    ASSERT_EQ(stored.size(), 2);
    // The server chose this id. It is read from the desk's own row, which also shows that the new
    // account was stored without opening the page.
    const qint64 id = stored[1].id;
    EXPECT_EQ(stored[1].role, db::UserRole::checkin);
    // The row came from the server's answer, so it carries a sync time.
    EXPECT_TRUE(stored[1].syncedAt.has_value());

    // A new account signs in and is asked to change its password.
    auto rana = signedInClient(QStringLiteral("+963944555666"), QStringLiteral("pass wor"));
    EXPECT_TRUE(await(rana->fetchMe()).mustChangePassword);

    // Switched off: its token stops working and it cannot sign in.
    StaffMemberTileState tile;
    tile.setPorts(staffPorts());
    tile.setUser(staffUserMap(
        server::User{
            .id = id, .name = "Rana", .phone = "+963944555666", .role = server::UserRole::checkin, .isActive = true},
        true));
    await(tile.setActive(false));
    EXPECT_FALSE(tile.saving());
    EXPECT_FALSE(storedUsers()[1].isActive);
    // EXPECT_THROW checks the type alone; the code matters here, because a network failure would
    // throw the same type.
    try {
        await(rana->fetchMe());
        ADD_FAILURE() << "an inactive account's token still works";
    } catch (const server::ApiException& e) {
        EXPECT_EQ(e.code(), server::ApiErrorCode::unauthenticated);
    }
    EXPECT_THROW(signedInClient(QStringLiteral("+963944555666"), QStringLiteral("pass wor")), server::ApiException);
    // Switched on again, or the sign-in on the next line would be refused.
    await(tile.setActive(true));

    // A reset signs the account out everywhere; the new password is a temporary one.
    auto before = signedInClient(QStringLiteral("+963944555666"), QStringLiteral("pass wor"));
    StaffPasswordResetSheetState reset;
    reset.setPorts(staffPorts());
    reset.beginFor(server::User{.id = id, .name = "Rana", .phone = "+963944555666"});
    reset.setPassword(QStringLiteral("new-pass-9"));
    // Clears the earlier messages, so the list below holds what the reset showed.
    snacks.clear();
    ASSERT_TRUE(await(reset.submit())) << reset.errorText().toStdString();
    EXPECT_EQ(snacks, QStringList{"Password changed."});
    const QString path = QStringLiteral("PATCH /gym/staff/%1 ").arg(id);
    // Three requests in the order of the actions, each with the one key it changes. A switch that
    // also sent a name or a role could overwrite a newer value on the server.
    EXPECT_EQ(recorder->sentTo("PATCH /gym/staff/"),
              (QStringList{path + R"({"is_active":false})", path + R"({"is_active":true})",
                           path + R"({"password":"new-pass-9"})"}));
    // The account is active again at this point, so the refusal comes from the reset and not from
    // the earlier switch.
    EXPECT_THROW(await(before->fetchMe()), server::ApiException);
    auto after = signedInClient(QStringLiteral("+963944555666"), QStringLiteral("new-pass-9"));
    EXPECT_TRUE(await(after->fetchMe()).mustChangePassword);
}

TEST_F(GymStaffServer, TheAddSheetChecksLocallyAndPutsTheServersRefusalsUnderTheirFields)
{
    start({devStaff("Zaid", "+963944000002", "staff")});
    // The sample number in the text is wrapped in direction marks, so the expected text has to be
    // built and cannot be one plain literal.
    const QString invalidPhone =
        QStringLiteral("That phone number isn't valid. Type it as it appears on the phone, like ")
        + frame::bidiIsolate(QStringLiteral("0944 123 456")) + QLatin1Char('.');
    // One bad field per row, with the two other errors expected empty: a message under the wrong
    // field fails as well as a missing one. Seven characters are one short of the limit.
    const struct {
        const char *name, *phone, *password;
        QString nameError, phoneError, passwordError;
    } local[] = {
        {"   ", "0944 555 666", "12345678", QStringLiteral("This field is required."), {}, {}},
        {"Rana", "", "12345678", {}, invalidPhone, {}},
        {"Rana", "0944 555 666", "1234567", {}, {}, QStringLiteral("At least 8 characters.")},
    };
    StaffAddSheetState add;
    add.setPorts(staffPorts());
    for (const auto& c : local) {
        // Starting over clears the errors of the case before; a leftover one would break the check
        // that the other fields have none.
        add.begin();
        add.setName(QString::fromLatin1(c.name));
        add.setPhone(QString::fromLatin1(c.phone));
        add.setPassword(QString::fromLatin1(c.password));
        EXPECT_FALSE(await(add.submit()));
        EXPECT_EQ(add.nameError(), c.nameError);
        EXPECT_EQ(add.phoneError(), c.phoneError);
        EXPECT_EQ(add.passwordError(), c.passwordError);
    }
    // All three were stopped on the desk, without a single request.
    EXPECT_TRUE(recorder->requests.isEmpty());

    // A number the server already knows: the desk's own words under the phone field,
    // nothing in the sheet's error line.
    add.begin();
    add.setName(QStringLiteral("Rana"));
    // In local spelling this is Zaid's number: the 0 gives way to the dial code before the number
    // is sent, so the server can recognise it.
    add.setPhone(QStringLiteral("0944 000 002"));
    add.setPassword(QStringLiteral("12345678"));
    EXPECT_FALSE(await(add.submit()));
    // One request went out, so this refusal came from the server and not from the local checks.
    EXPECT_EQ(recorder->requests.size(), 1);
    EXPECT_EQ(add.phoneError(), QStringLiteral("This number belongs to another account."));
    EXPECT_EQ(add.nameError(), QString());
    EXPECT_EQ(add.errorText(), QString());
    EXPECT_FALSE(add.saving());
    // The refusal stays until the next submit clears it.
    add.setPhone(QStringLiteral("0944 555 666"));
    EXPECT_EQ(add.phoneError(), QStringLiteral("This number belongs to another account."));
    // The new number is free and the sheet still holds the name and password, so the same sheet
    // can be sent again after a refusal.
    EXPECT_TRUE(await(add.submit()));
}

// ---- Refusals and unreadable answers -------------------------------------------------------------

// The form with its server call in the test's hands.
struct ScriptedGymForm {
    GymDetailsForm form;
    std::function<void()> fail;
    QStringList snacks;
    ScriptedGymForm()
    {
        server::Gym gym;
        gym.name = QStringLiteral("Test Gym");
        gym.country = QStringLiteral("SY");
        gym.timezone = QStringLiteral("Asia/Damascus");
        gym.currency = QStringLiteral("SYP");
        gym.locale = QStringLiteral("ar");
        // The form's changes are ignored and the gym comes back as it was, which is enough for
        // tests that look at errors and not at stored values.
        form.setPorts({.updateGym = [this, gym](QJsonObject) -> QCoro::Task<server::Gym> {
                           if (fail) fail();
                           co_return gym;
                       },
                       .gym = [gym] { return std::optional(gym); },
                       .english = [] { return true; },
                       .showMessage = [this](const QString& t) { snacks << t; }});
    }
};

TEST(GymProfileRefusals, ServerTextsGoUnderTheirFieldsAndOtherKeysOnlyRaiseTheGeneralError)
{
    // A key can carry several texts, and the field shows just the first.
    const server::ApiException taken(server::ApiErrorCode::validationFailed, QStringLiteral("Refused."),
                                     QJsonObject{{"phone", QJsonArray{"Number taken.", "Second."}}}, 422);
    // The form has no field for this key, so the message of the refusal itself goes to the general
    // error and the text in the details is not shown.
    const server::ApiException other(server::ApiErrorCode::validationFailed, QStringLiteral("Refused."),
                                     QJsonObject{{"whatsapp.number", QJsonArray{"No."}}}, 422);
    // Here the detail is a plain text and not a list; both shapes must end up under the field.
    const server::ApiException zone(server::ApiErrorCode::validationFailed, QStringLiteral("Refused."),
                                    QJsonObject{{"timezone", "Unknown zone."}}, 422);
    // The last two rows have no details, so the text is picked by the code. Each row leaves the
    // other places empty, which proves that an error is shown once.
    const struct {
        server::ApiException error;
        QString phoneError, zoneError, general;
    } cases[] = {
        {taken, QStringLiteral("Number taken."), {}, {}},
        {other, {}, {}, QStringLiteral("Refused.")},
        {zone, {}, QStringLiteral("Unknown zone."), {}},
        {server::ApiException(server::ApiErrorCode::network), {}, {}, server::texts::needsInternet.pick(true)},
        {server::ApiException(server::ApiErrorCode::forbidden), {}, {}, server::texts::ownerOnly.pick(true)},
    };
    for (const auto& c : cases) {
        ScriptedGymForm rig;
        // Holds a reference to the case, which lives as long as the loop.
        rig.fail = [&c] { throw c.error; };
        EXPECT_FALSE(await(rig.form.save()));
        EXPECT_EQ(rig.form.phoneError(), c.phoneError);
        EXPECT_EQ(rig.form.timezoneError(), c.zoneError);
        EXPECT_EQ(rig.form.generalError(), c.general);
        EXPECT_FALSE(rig.form.saving());
        EXPECT_TRUE(rig.snacks.isEmpty());
    }
}

TEST(GymProfileRefusals, AnInvalidFieldSendsNothingAndPointsAtTheFirstOne)
{
    ScriptedGymForm rig;
    int calls = 0;
    // Counts calls and throws nothing: had the form sent anything, the save would have succeeded
    // and the counter would show it.
    rig.fail = [&calls] { ++calls; };
    QSignalSpy reveals(&rig.form, &GymDetailsForm::revealRequested);
    rig.form.setName(QStringLiteral("  "));
    rig.form.setPhone(QStringLiteral("12"));
    EXPECT_FALSE(await(rig.form.save()));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rig.form.nameError(), QStringLiteral("This field is required."));
    EXPECT_TRUE(rig.form.phoneError().startsWith(QStringLiteral("That phone number isn't valid.")));
    // Both fields are wrong and both get their message, but the page is asked once to scroll, to
    // the name as the first of them.
    ASSERT_EQ(reveals.size(), 1);
    EXPECT_EQ(reveals[0][0].toString(), QStringLiteral("name"));
    EXPECT_EQ(rig.snacks, QStringList{"Check the highlighted fields"});
}

TEST_F(GymStaffServer, AnUnreadableAnswerToAnyActionLeavesThePageUsableWithTheGenericText)
{
    start({devStaff("Zaid", "+963944000002", "staff")});
    // Switched on after start(), so the session is real, and from here on each answer under "/gym"
    // is well-formed JSON without the fields the app expects.
    recorder->malformedPath = QStringLiteral("/gym");

    GymDetailsForm form;
    form.setPorts(gymDetailsPortsOf(*container));
    // A failed parse must end the save like a refusal does: the saving flag has to drop, or the
    // form would stay locked.
    EXPECT_FALSE(await(form.save()));
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(form.generalError(), generic);

    StaffAddSheetState add;
    add.setPorts(staffPorts());
    add.begin();
    add.setName(QStringLiteral("Rana"));
    add.setPhone(QStringLiteral("0944 555 666"));
    add.setPassword(QStringLiteral("12345678"));
    EXPECT_FALSE(await(add.submit()));
    EXPECT_FALSE(add.saving());
    EXPECT_EQ(add.errorText(), generic);

    StaffPasswordResetSheetState reset;
    reset.setPorts(staffPorts());
    // Written out by hand, since the list cannot be loaded with answers like these.
    reset.beginFor(server::User{.id = 2, .name = "Zaid", .phone = "+963944000002"});
    reset.setPassword(QStringLiteral("12345678"));
    EXPECT_FALSE(await(reset.submit()));
    EXPECT_FALSE(reset.saving());
    EXPECT_EQ(reset.errorText(), generic);

    // The tile has no error line of its own, so its text arrives as a message; earlier ones are
    // cleared to compare the whole list.
    snacks.clear();
    StaffMemberTileState tile;
    tile.setPorts(staffPorts());
    tile.setUser(QVariantMap{{"id", 2}, {"name", "Zaid"}, {"role", "staff"}, {"isActive", true}});
    await(tile.setActive(false));
    EXPECT_FALSE(tile.saving());
    EXPECT_EQ(snacks, QStringList{generic});

    // The list itself: the page shows the generic text where the list would be.
    StaffScreenController page;
    auto app = std::make_unique<frame::AppScope>(*container);
    page.setApp(app.get());
    // Waits for the end of loading and not for the list, which would not come here and would use
    // up the whole waiting time.
    ASSERT_TRUE(spinUntil([&] { return page.body() != QLatin1String("loading"); }));
    EXPECT_EQ(page.body(), QStringLiteral("failure"));
    EXPECT_EQ(page.failureText(), generic);
}

// ---- The time-zone picker --------------------------------------------------------------------

TEST(TimeZonePicker, SearchesWithSpacesAsUnderscoresAndListsOnlyNamesWithASlash)
{
    TimeZonePickerState picker;
    picker.open(QStringLiteral("Asia/Damascus"));
    const QStringList all = picker.zones();
    // Without a lower limit the checks below would also pass on an empty list.
    ASSERT_GT(all.size(), 100);
    EXPECT_FALSE(all.contains(QStringLiteral("UTC")));
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const QString& z) { return z.contains(QLatin1Char('/')); }));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(all.value(picker.currentIndex()), QStringLiteral("Asia/Damascus"));
    const struct {
        const char* query;
        const char* found;
    } cases[] = {{" damascus ", "Asia/Damascus"},
                 {"new york", "America/New_York"},
                 {"NEW_YORK", "America/New_York"},
                 {"asia/dam", "Asia/Damascus"}};
    // Two directions are checked: the expected zone is found, and each zone that is listed does
    // contain the query. For " New york " the text compared would be "new_york", after trimming,
    // lower case and the underscore.
    for (const auto& c : cases) {
        picker.search(QString::fromLatin1(c.query));
        EXPECT_TRUE(picker.zones().contains(QString::fromLatin1(c.found))) << c.query;
        for (const QString& z : picker.zones()) {
            QString q = QString::fromLatin1(c.query).trimmed().toLower();
            q.replace(QLatin1Char(' '), QLatin1Char('_'));
            EXPECT_TRUE(z.toLower().contains(q)) << z.toStdString();
        }
    }
    // Names without a slash stay out even when the query is their exact name, so the filter is
    // part of the base list and not of the first display.
    picker.search(QStringLiteral("utc"));
    EXPECT_FALSE(picker.zones().contains(QStringLiteral("UTC")));
    picker.search(QStringLiteral("   "));
    // A query of spaces counts as none and brings the full list back. The chosen zone is kept
    // through all searches, also those that did not list it.
    EXPECT_EQ(picker.zones(), all);
    EXPECT_EQ(picker.current(), QStringLiteral("Asia/Damascus"));
}

// Beside its name each zone shows its city in the app's language and its offset, and a
// city is found by its name in either language.
TEST(TimeZonePicker, FindsCitiesInBothLanguagesAndSaysWhenNothingMatches)
{
    TimeZonePickerState picker;
    // A fixed moment in January keeps the offsets stable: New York is five hours behind UTC in
    // winter and four in summer, so the real clock would break the test for part of the year.
    picker.openAt(QStringLiteral("Asia/Damascus"), QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    // A zone that is not listed gives an empty text, which matches none of the expected ones.
    const auto rowOf = [&](const QString& zone) {
        for (const QVariant& r : picker.rows()) {
            if (r.toMap().value("zone") == zone) return r.toMap().value("place").toString();
        }
        return QString();
    };
    // Left-to-right isolate marks around the offset; without them its sign and digits could be
    // reordered inside an Arabic line.
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    EXPECT_EQ(rowOf("Asia/Damascus"), QString::fromUtf8("دمشق · ") + lri + "UTC+03:00" + pdi);
    // The nine characters of "UTC+05:30" and the two marks make 11, so this compares the offset
    // and leaves the Arabic city name aside. Together with the next line it covers half hours on
    // both sides of UTC.
    EXPECT_EQ(rowOf("Asia/Kolkata").right(11), lri + "UTC+05:30" + pdi);
    EXPECT_EQ(rowOf("America/St_Johns").right(11), lri + "UTC-03:30" + pdi);
    // Changes the texts of the rows without opening the picker again.
    picker.setEnglish(true);
    EXPECT_EQ(rowOf("Asia/Damascus"), "Damascus · " + lri + "UTC+03:00" + pdi);
    EXPECT_EQ(rowOf("America/New_York"), "New York · " + lri + "UTC-05:00" + pdi);

    const struct {
        const char* query;
        const char* found;
    } cases[] = {{"دمشق", "Asia/Damascus"},
                 {" دمشق ", "Asia/Damascus"},
                 {"القاهرة", "Africa/Cairo"},
                 {"New York", "America/New_York"},
                 {"damascus", "Asia/Damascus"}};
    // Each query runs with both display languages, because the language of the page must not limit
    // which names are searched.
    for (const bool english : {false, true}) {
        picker.setEnglish(english);
        for (const auto& c : cases) {
            picker.search(QString::fromUtf8(c.query));
            EXPECT_TRUE(picker.zones().contains(QString::fromLatin1(c.found))) << c.query;
            // The empty text belongs to a search without results, so it has to stay blank as long
            // as something is listed.
            EXPECT_EQ(picker.emptyText(), QString()) << c.query;
        }
    }
    picker.setEnglish(false);
    // Matches no name in either language: the zones and the rows are both empty, and a text
    // explains it instead of a blank page.
    picker.search(QStringLiteral("zzzz"));
    EXPECT_TRUE(picker.zones().isEmpty());
    EXPECT_TRUE(picker.rows().isEmpty());
    EXPECT_FALSE(picker.emptyText().isEmpty());
    // Clearing the query has to remove that text again.
    picker.search(QString());
    EXPECT_EQ(picker.emptyText(), QString());
}

}  // namespace gym_staff_test
