// The plans screens' rules: the editor's checks and what a save sends, the server's
// complaints under their fields, the list's sections and currency notice, and the price
// history against the development server run in this process.
#include "app/database/app_database.h"
#include "app/frame/device_settings.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "app/server/server_texts.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "app/subscriptions/views/plan_editor.h"
#include "app/subscriptions/views/plans_screen.h"
#include "app/subscriptions/views/price_history.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <stdexcept>
#include <thread>

using namespace korvane;
using namespace korvane::subscriptionsviews;
using korvane::test::await;
using korvane::test::spinUntil;

namespace plans_views_test {

// The English form, as the editor rig reports English as its language.
const QString generic = server::texts::unexpectedError.pick(true);

// ---- The editor with its server calls in the test's hands ------------------------------

struct Created {
    // One create call as the port received it. The struct is filled by position, and days and
    // price have the same type, so their order here has to match the port's.
    QString name;
    server::PlanType type;
    qint64 days, price;
    server::PlanAudience audience;
};

// A PlanEditor whose ports record what would be sent and answer at once. A test begins with no
// plan or a stored one, sets the fields and awaits save(), which ends in created or in updates.
struct EditorRig {
    PlanEditor editor;
    QList<Created> created;
    QList<server::PlanChanges> updates;
    // Thrown by the next create or update, when set.
    std::function<void()> refuse;
    QStringList snacks;

    // The currency decides how the price field reads its text, so it can be chosen per case; SYP
    // has no decimals here, USD has two.
    explicit EditorRig(QString gymCurrency = QStringLiteral("SYP"))
    {
        PlanEditorPorts p;
        p.create = [this](QString name, server::PlanType type, qint64 days, qint64 price,
                          server::PlanAudience audience) -> QCoro::Task<server::Plan> {
            created.append({name, type, days, price, audience});
            // The call is already recorded at this point, so a refused attempt counts as sent. The
            // exception reaches the editor when it awaits the task.
            if (refuse) refuse();
            server::Plan made;
            made.id = 50;
            made.name = name;
            co_return made;
        };
        p.update = [this](qint64 id, server::PlanChanges changes) -> QCoro::Task<server::Plan> {
            updates.append(changes);
            if (refuse) refuse();
            server::Plan made;
            // Gives back the id it was asked to change, so the answer belongs to the edited plan.
            made.id = id;
            co_return made;
        };
        p.english = [] { return true; };
        p.isOwner = [] { return true; };
        p.gymCurrency = [gymCurrency] { return gymCurrency; };
        p.showMessage = [this](const QString& text) { snacks << text; };
        editor.setPorts(std::move(p));
    }
};

// A complete plan with valid values, so an editor begun with it can save unless a test makes it
// fail.
db::PlanRow storedPlan()
{
    db::PlanRow p;
    p.id = 7;
    p.name = QStringLiteral("Month");
    p.type = db::PlanType::membership;
    p.durationDays = 30;
    p.price = 300000;
    p.currency = QStringLiteral("SYP");
    p.sortOrder = 2;
    return p;
}

TEST(PlanEditorChecks, DurationReadsAnyDigitsFromOneTo3660Days)
{
    const QString refused = QStringLiteral("Duration must be between 1 and 3660 days.");
    // The limits are tried on both sides: 1 and 3660 pass, 0 and 3661 do not, and empty text is
    // refused with the same message. Arabic-Indic and Persian digits both read as numbers.
    const struct {
        const char16_t* typed;
        QString error;
    } cases[] = {
        {u"٣٠", {}}, {u"۱۲", {}}, {u"1", {}}, {u"3660", {}}, {u"0", refused}, {u"3661", refused}, {u"", refused},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        EditorRig rig;
        rig.editor.begin(std::nullopt);
        // The name and price are valid, so a failed check can come from the duration alone.
        rig.editor.setNameText(QStringLiteral("Month"));
        rig.editor.setPriceText(QStringLiteral("1000"));
        rig.editor.setDurationText(typed);
        EXPECT_EQ(rig.editor.validate(), c.error.isEmpty()) << typed.toStdString();
        EXPECT_EQ(rig.editor.durationError(), c.error) << typed.toStdString();
    }

    // Thirty in Arabic-Indic digits is sent as 30.
    EditorRig rig;
    rig.editor.begin(std::nullopt);
    // The spaces around the name are there on purpose: "Month" is what must be sent.
    rig.editor.setNameText(QStringLiteral("  Month "));
    rig.editor.setPriceText(QStringLiteral("1000"));
    rig.editor.setDurationText(QStringLiteral("٣٠"));
    ASSERT_TRUE(await(rig.editor.save()));
    ASSERT_EQ(rig.created.size(), 1);
    EXPECT_EQ(rig.created[0].days, 30);
    EXPECT_EQ(rig.created[0].name, QStringLiteral("Month"));
    EXPECT_EQ(rig.created[0].price, 1000);
    EXPECT_EQ(rig.snacks, QStringList{QStringLiteral("Saved")});
}

TEST(PlanEditorChecks, PriceInputAndReadingFollowTheCurrencysDecimals)
{
    const QString invalid = QStringLiteral("Enter a valid amount.");
    // kept is what stays in the field after typing, sent is the amount in the currency's smallest
    // unit. SYP drops the decimal point, so "12.5" becomes 125. USD keeps it, so "12.50" is sent
    // as 1250. "1.234" may stay in the field but has one decimal too many and is refused. Zero is
    // a valid price, empty text is not.
    const struct {
        const char* currency;
        const char16_t* typed;
        const char16_t* kept;
        std::optional<qint64> sent;
    } cases[] = {
        // Without decimals neither decimal point gets into the field.
        {"SYP", u"12.5", u"125", 125},
        {"SYP", u"1٫5", u"15", 15},
        {"SYP", u"300,000", u"300,000", 300000},
        {"SYP", u"٣٠٠٬٠٠٠", u"٣٠٠٬٠٠٠", 300000},
        {"SYP", u"0", u"0", 0},
        {"SYP", u"12a-", u"12", 12},
        {"SYP", u"", u"", std::nullopt},
        {"USD", u"12.50", u"12.50", 1250},
        {"USD", u"1٫5", u"1٫5", 150},
        {"USD", u"1.234", u"1.234", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        EditorRig rig(QString::fromLatin1(c.currency));
        rig.editor.begin(std::nullopt);
        rig.editor.setNameText(QStringLiteral("Month"));
        // setPriceText hands back the text it kept, so a letter or sign that was typed, as in
        // "12a-", is seen to be gone at once.
        EXPECT_EQ(rig.editor.setPriceText(typed), QString::fromUtf16(c.kept)) << typed.toStdString();
        // The answer is not looked at because some cases must fail; the error text and the
        // recorded calls tell the two apart.
        await(rig.editor.save());
        EXPECT_EQ(rig.editor.priceError(), c.sent ? QString() : invalid) << typed.toStdString();
        // An assertion rather than an expectation, as created[0] is read next and must exist.
        ASSERT_EQ(rig.created.size(), c.sent ? 1 : 0) << typed.toStdString();
        if (c.sent) {
            EXPECT_EQ(rig.created[0].price, *c.sent) << typed.toStdString();
        }
    }
}

// A plan's price is a money field like the others: one past the largest amount names it
// and nothing is sent.
TEST(PlanEditorChecks, APricePastTheLargestNamesIt)
{
    // The first amount is one past the limit and the last is the limit itself. The twenty-digit
    // one does not even fit a signed 64-bit number, yet it has to be called too large rather than
    // not a valid amount.
    const struct {
        const char* typed;
        const char* message;  // nullptr: sent
    } cases[] = {
        {"1000000000000", "Enter an amount no larger than SYP 999,999,999,999."},
        {"12345678901234567890", "Enter an amount no larger than SYP 999,999,999,999."},
        {"999999999999", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EditorRig rig;
        rig.editor.begin(std::nullopt);
        rig.editor.setNameText(QStringLiteral("Month"));
        rig.editor.setPriceText(QString::fromLatin1(c.typed));
        await(rig.editor.save());
        EXPECT_EQ(rig.editor.priceError(), c.message ? QString::fromLatin1(c.message) : QString());
        ASSERT_EQ(rig.created.size(), c.message ? 0 : 1);
        if (!c.message) {
            // Ties the constant to the digits in the message: 999,999,999,999 is itself still
            // allowed.
            EXPECT_EQ(rig.created[0].price, frame::kLargestAmount);
        }
    }
}

TEST(PlanEditorSave, ServerComplaintsGoUnderTheirFieldsOrAboveTheButtons)
{
    using server::ApiErrorCode;
    // A field's complaint may be a list, of which the first item is shown, or a plain text. When
    // no known field has one, as with "currency" or an empty list for price, the request's own
    // message goes to errorText. Without such a message the generic text does, and a lost
    // connection has a text of its own.
    const struct {
        const char* name;
        server::ApiException refusal;
        QString nameError, priceError, errorText;
    } cases[] = {
        {"a list for price: its first item, no error text",
         server::ApiException(ApiErrorCode::validationFailed, QStringLiteral("Check the form"),
                              QJsonObject{{"price", QJsonArray{"Too low", "Way too low"}}}, 422),
         {},
         QStringLiteral("Too low"),
         {}},
        {"a text for name",
         server::ApiException(ApiErrorCode::validationFailed, std::nullopt, QJsonObject{{"name", "Taken"}}, 422),
         QStringLiteral("Taken"),
         {},
         {}},
        {"none of the four fields: the request's own text",
         server::ApiException(ApiErrorCode::validationFailed, QStringLiteral("Plan limit reached"),
                              QJsonObject{{"currency", QJsonArray{"Bad"}}, {"price", QJsonArray{}}}, 422),
         {},
         {},
         QStringLiteral("Plan limit reached")},
        {"no details",
         server::ApiException(ApiErrorCode::validationFailed, std::nullopt, QJsonObject{}, 422),
         {},
         {},
         generic},
        {"offline", server::ApiException(ApiErrorCode::network), {}, {}, server::texts::needsInternet.pick(true)},
    };
    for (const auto& c : cases) {
        EditorRig rig;
        // Beginning with a stored plan makes the save an update, so these complaints arrive
        // through the update port.
        rig.editor.begin(storedPlan());
        QSignalSpy closing(&rig.editor, &PlanEditor::closeRequested);
        rig.refuse = [&c] { throw c.refusal; };
        rig.editor.setPriceText(QStringLiteral("350,000"));
        EXPECT_FALSE(await(rig.editor.save())) << c.name;
        EXPECT_EQ(rig.editor.nameError(), c.nameError) << c.name;
        EXPECT_EQ(rig.editor.priceError(), c.priceError) << c.name;
        EXPECT_EQ(rig.editor.errorText(), c.errorText) << c.name;
        // If saving() stayed true after a refusal, the form would still look busy and another try
        // could be blocked.
        EXPECT_FALSE(rig.editor.saving()) << c.name;
        // The sheet has to stay open, or the person would not see the complaint beside the field.
        EXPECT_EQ(closing.count(), 0) << c.name;
        // What was typed stays for another try.
        EXPECT_EQ(rig.editor.priceText(), QStringLiteral("350,000")) << c.name;
    }
}

TEST(PlanEditorSave, AnyOtherFailureShowsTheGenericTextAndEscapesNothing)
{
    EditorRig rig;
    rig.editor.begin(storedPlan());
    QSignalSpy closing(&rig.editor, &PlanEditor::closeRequested);
    rig.refuse = [] { throw std::runtime_error("disk full"); };
    // Starts as true so that the check below proves save() really returned false; an exception
    // would leave it true.
    bool saved = true;
    EXPECT_NO_THROW(saved = await(rig.editor.save()));
    EXPECT_FALSE(saved);
    EXPECT_EQ(rig.editor.errorText(), generic);
    EXPECT_FALSE(rig.editor.saving());
    EXPECT_EQ(closing.count(), 0);
    // A failure must not also be announced as "Saved".
    EXPECT_TRUE(rig.snacks.isEmpty());

    // The next try goes through and closes the sheet.
    rig.refuse = nullptr;
    EXPECT_TRUE(await(rig.editor.save()));
    // The message from the failed try has to disappear once the save succeeds.
    EXPECT_EQ(rig.editor.errorText(), QString());
    EXPECT_EQ(closing.count(), 1);
}

// ---- The plans list rows ------------------------------------------------------------------

TEST(PlanTileText, DayCountsInTheGymsDigitsAndThePlansCurrency)
{
    const frame::GymContext arabic(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    const frame::GymContext english(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    // Arabic writes one and two days as words without digits, then changes the noun again at 3, at
    // 11 and at 100; English needs just "day" and "days". These numbers touch each of those forms.
    const struct {
        qint64 days;
        const char* ar;
        const char* en;
    } cases[] = {
        {1, "اشتراك · يوم واحد", "Membership · 1 day"},   {2, "اشتراك · يومان", "Membership · 2 days"},
        {3, "اشتراك · ٣ أيام", "Membership · 3 days"},    {11, "اشتراك · ١١ يوماً", "Membership · 11 days"},
        {30, "اشتراك · ٣٠ يوماً", "Membership · 30 days"}, {100, "اشتراك · ١٠٠ يوم", "Membership · 100 days"},
    };
    for (const auto& c : cases) {
        db::PlanRow plan = storedPlan();
        plan.durationDays = c.days;
        // The language flag and the context are separate arguments, so Arabic passes false along
        // with the eastern digits.
        EXPECT_EQ(planTileView(plan, arabic, false, QString()).subtitle, QString::fromUtf8(c.ar)) << c.days;
        EXPECT_EQ(planTileView(plan, english, true, QString()).subtitle, QString::fromUtf8(c.en)) << c.days;
    }
    // The plan still holds 30 days, but a daily plan's subtitle shows no day count.
    db::PlanRow daily = storedPlan();
    daily.type = db::PlanType::daily;
    // Without a currency of its own the plan takes the one passed in last, here USD, while the
    // stored amount stays the same.
    daily.currency.reset();
    const PlanTileView tile = planTileView(daily, english, true, QStringLiteral("USD"));
    EXPECT_EQ(tile.subtitle, QStringLiteral("Daily drop-in"));
    EXPECT_EQ(tile.price, english.formatMoney(300000, QStringLiteral("USD")));
}

TEST(PlansList, TheRefreshOnOpeningLetsNoFailureOut)
{
    // Failing before its first step (no repository to ask) and failing later.
    const std::function<QCoro::Task<void>()> refreshes[] = {
        []() -> QCoro::Task<void> { throw std::runtime_error("no repository"); },
        []() -> QCoro::Task<void> {
            // Sleeping first moves the failure to a later turn of the event loop, after
            // startRefresh() has returned, where a try block around the call could not catch it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw std::runtime_error("unreadable plan");
        },
    };
    for (const auto& refresh : refreshes) {
        PlansScreenController list;
        PlansScreenPorts p;
        p.refresh = refresh;
        list.setPorts(std::move(p));
        EXPECT_NO_THROW(list.startRefresh());
        // Gives the delayed failure time to happen while the controller is still alive and the
        // test is watching.
        korvane::test::spinFor(20);
        // The failed refresh changes nothing on the screen: no plans have been read, so it goes on
        // showing that it is loading.
        EXPECT_EQ(list.body(), QStringLiteral("loading"));
    }
}

// ---- Against the development server ---------------------------------------------------------

// Hands every request to the real client and notes its method, path and body as sent;
// fails the next request with no connection when asked.
class RecordingClient : public server::ApiClient {
public:
    // Takes ownership of the real client, so whoever holds this object holds the whole chain.
    explicit RecordingClient(std::unique_ptr<server::ApiClient> inner) : inner_(std::move(inner)) {}
    QStringList requests;
    // Good for one request: it is switched back before throwing, so a retry right after gets
    // through.
    bool offlineOnce = false;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        // A ready JSON text is kept exactly as sent, keys in their order. A QJsonObject sorts its
        // keys and is written compactly. Any other body leaves the text empty, and the line ends
        // after the path.
        QString text;
        if (const auto* encoded = std::get_if<server::JsonText>(&body)) {
            text = QString::fromUtf8(encoded->json);
        } else if (const auto* object = std::get_if<QJsonObject>(&body)) {
            text = QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact));
        }
        // Noted before the simulated loss of connection, so a failed attempt shows up in the list
        // as well. A line looks like: PATCH /plans/1 {"sort_order":5}
        requests << QString::fromLatin1(method) + QLatin1Char(' ') + path
                        + (text.isEmpty() ? QString() : QLatin1Char(' ') + text);
        if (offlineOnce) {
            offlineOnce = false;
            throw server::ApiException(server::ApiErrorCode::network);
        }
        co_return co_await inner_->apiRequest(method, path, body, query);
    }
    // Passed straight on without a note, so requests holds API calls and no downloads.
    QCoro::Task<> download(QUrl url, QString path) override { co_await inner_->download(url, path); }

private:
    std::unique_ptr<server::ApiClient> inner_;
};

// Wraps a value that is already known for callbacks that must return a task. The parameter is
// taken by value, so it lives in the coroutine and not in the caller.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

// Runs the development server on a thread of its own, with a temporary database, and a provider
// container that talks to it through the recording client. Each test gets a fresh set. The order
// matters: the server must be bound before a client is made, and login must succeed before the
// container is built.
class PlansScreensFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.gym.currency = "SYP";
        // The phone number and password have to match the login further down.
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        // Plan 1 is the one the editor and price history tests change; its price of 25000 is the
        // first old price they expect.
        config.seeds.push_back({"plans",
                                {{"id", "1"},
                                 {"name", "Monthly"},
                                 {"type", "membership"},
                                 {"duration_days", "30"},
                                 {"price", "25000"},
                                 {"currency", "SYP"}}});
        // Has no currency, and its sort order puts it after Monthly in the expected list.
        config.seeds.push_back({"plans",
                                {{"id", "2"},
                                 {"name", "Day pass"},
                                 {"type", "daily"},
                                 {"duration_days", "1"},
                                 {"price", "3000"},
                                 {"sort_order", "2"}}});
        // Inactive from the start, so the list has something in its second section before any
        // change.
        config.seeds.push_back({"plans",
                                {{"id", "3"},
                                 {"name", "Evening"},
                                 {"type", "membership"},
                                 {"duration_days", "30"},
                                 {"price", "20000"},
                                 {"is_active", "false"}}});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system choose a free one, so parallel runs do not collide. The number
        // returned goes into the clients' base address.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen() blocks until stop() is called, so it cannot run on the test's own thread.
        thread = std::thread([this] { server->listen(); });

        auto http = httpClient();
        // The client reads the token member through a callback, so the one that logs in here can
        // go on to make signed-in requests. The login does not pass through the recorder, so its
        // list starts out empty.
        token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
        auto recording = std::make_unique<RecordingClient>(std::move(http));
        // Taken before the move. Moving the unique_ptr does not move the object, so this stays
        // good until the container is reset.
        recorder = recording.get();
        frame::SyncCallback noPoke = [] {};
        container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")))),
            frame::overrideWithValue(frame::localChangeProvider, noPoke),
            frame::overrideWithObject(server::apiClientProvider,
                                      std::unique_ptr<server::ApiClient>(std::move(recording)))});
        // Eastern digits make the price history tests show whether numbers follow the gym's
        // setting.
        await(container->read(frame::digitStyleProvider).setDigitStyle(frame::DigitSetting::eastern));
        // User id 1 is the server's single user, the one the price changes will be credited to.
        container->read(members::deskSessionProvider)
            .setState(
                members::DeskSession{.userId = 1, .role = QStringLiteral("owner"), .currency = QStringLiteral("SYP")});
        // Refers to the container, so it is made after it and must go before it.
        scope = std::make_unique<frame::AppScope>(*container);
    }
    // Takes things down in reverse: the scope first, then the database while the container still
    // holds it, then the container, and the server last.
    void TearDown() override
    {
        scope.reset();
        // SetUp may have stopped at a failed assertion, so the container, server and thread are
        // checked before use.
        if (container) {
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        if (server) server->stop();
        // stop() makes listen() return, so the join can finish. A thread still joinable when it is
        // destroyed would end the whole test program.
        if (thread.joinable()) thread.join();
    }

    std::unique_ptr<server::HttpApiClient> httpClient()
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        // Reads the member again at each call, so a client made before login sends the token once
        // there is one.
        c.token = [this] { return readyValue(token); };
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }
    // The same repository the screens use, so what a test changes through it reaches them by way
    // of the local database.
    subscriptions::PlansRepository& repository()
    {
        return container->read(subscriptions::plansRepositoryProvider).repository();
    }
    db::AppDatabase& database() { return container->read(frame::appDatabaseProvider); }
    // The plans list as the screens read it, once it holds `count` plans.
    void waitForPlans(int count)
    {
        // An assertion that fails here leaves just this helper; the calling test goes on and fails
        // at its own checks.
        auto& plans = container->read(subscriptions::plansProvider);
        ASSERT_TRUE(spinUntil([&] { return plans.hasValue() && plans.value().size() == count; }));
    }

    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    RecordingClient* recorder = nullptr;
    std::unique_ptr<frame::ProviderContainer> container;
    std::unique_ptr<frame::AppScope> scope;
};

// Reduces the tiles to their names in list order, so sections can be compared as plain string
// lists.
QStringList named(const QVariantList& tiles)
{
    QStringList out;
    for (const QVariant& t : tiles) out << t.toMap().value("name").toString();
    return out;
}

TEST_F(PlansScreensFixture, TheListRefreshesOnOpeningSplitsActiveFromInactiveAndShowsTheNotice)
{
    PlansScreenController list;
    // This alone starts the refresh; the test makes no request of its own before the list appears.
    list.setApp(scope.get());
    // Opening the screen asks the server; the list follows what the refresh stores.
    ASSERT_TRUE(spinUntil([&] { return list.body() == QLatin1String("list"); }));
    // value(0) gives an empty string when nothing was sent, so a missing request fails the check
    // instead of crashing.
    EXPECT_EQ(recorder->requests.value(0), QStringLiteral("GET /plans"));
    EXPECT_EQ(named(list.activePlans()), (QStringList{"Monthly", "Day pass"}));
    EXPECT_EQ(named(list.inactivePlans()), QStringList{"Evening"});
    EXPECT_EQ(list.noticeText(), QString());

    // A plan switched off moves to the inactive section.
    await(repository().updatePlan(2, server::PlanChanges{.isActive = false}));
    // The list is not told about the change; it follows the stored plans, so the count goes from
    // one to two a little later.
    ASSERT_TRUE(spinUntil([&] { return list.inactivePlans().size() == 2; }));
    EXPECT_EQ(named(list.activePlans()), QStringList{"Monthly"});

    // The currency notice: shown once pending, gone once closed, the preference too.
    auto& notice = container->read(subscriptions::plansCurrencyNoticeProvider);
    await(notice.show(QStringLiteral("USD")));
    EXPECT_TRUE(list.noticeText().contains(QStringLiteral("USD")));
    list.dismissNotice();
    EXPECT_EQ(list.noticeText(), QString());
    auto& prefs = container->read(frame::sharedPreferencesProvider);
    // The text disappears at once, but the preference is removed by a task that may still be
    // running, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return !prefs.getString(subscriptions::plansCurrencyNoticeKey); }));
}

TEST_F(PlansScreensFixture, TheEditorSendsOnlyWhatTheFormCalledFor)
{
    // The editor opens plan 1 from the local plans, so they have to be there before open(1).
    await(repository().refresh());
    waitForPlans(3);
    // Drops the request made by the refresh, leaving the list to the editor's three saves.
    recorder->requests.clear();
    PlanEditor editor;
    editor.setApp(scope.get());

    // A daily plan sends one day, whatever the duration field held before the switch.
    editor.open(0);
    editor.setNameText(QStringLiteral("Guest"));
    editor.setDurationText(QStringLiteral("0"));
    // A duration of 0 would be refused for a membership. For a daily plan it is ignored and 1 is
    // sent.
    editor.chooseDaily(true);
    editor.setPriceText(QStringLiteral("5000"));
    ASSERT_TRUE(await(editor.save()));

    // Only the position changed: only "sort_order" goes.
    editor.open(1);
    // Makes sure the form really holds plan 1, or the next save could send something else for the
    // wrong reason.
    ASSERT_EQ(editor.nameText(), QStringLiteral("Monthly"));
    // An Arabic-Indic five, which must go out as the number 5.
    editor.setSortOrderText(QStringLiteral("٥"));
    ASSERT_TRUE(await(editor.save()));

    // A position that does not read sends no sort order at all.
    editor.open(1);
    editor.setSortOrderText(QString());
    ASSERT_TRUE(await(editor.save()));

    // Whole lines are compared, key order included, so an extra field would fail too. The third
    // save still makes a request, with an empty object as its body.
    EXPECT_EQ(
        recorder->requests,
        (QStringList{R"(POST /plans {"name":"Guest","type":"daily","duration_days":1,"price":5000,"audience":"all"})",
                     R"(PATCH /plans/1 {"sort_order":5})", R"(PATCH /plans/1 {})"}));
}

TEST_F(PlansScreensFixture, PriceHistoryShowsEachChangeWithItsStaffNameAndAsksAgainAfterAFailure)
{
    await(repository().refresh());
    waitForPlans(3);
    // Two changes in a row, 25000 to 30000 and then to 32500, make the two rows expected below.
    await(repository().updatePlan(1, server::PlanChanges{.price = 30000}));
    await(repository().updatePlan(1, server::PlanChanges{.price = 32500}));
    // Set after the updates, so the request it breaks is the price history's first.
    recorder->offlineOnce = true;

    PriceHistoryController history;
    history.setApp(scope.get());
    history.setPlanId(1);
    // The plan's name comes from the local list, so the title is complete even before the history
    // has loaded.
    EXPECT_EQ(history.title(), QString::fromUtf8("تاريخ الأسعار · Monthly"));
    ASSERT_TRUE(spinUntil([&] { return history.body() != QLatin1String("loading"); }));
    EXPECT_EQ(history.body(), QStringLiteral("failure"));
    EXPECT_EQ(history.failureText(), server::texts::needsInternet.pick(false));

    // "Try again" asks the server again.
    history.retry();
    ASSERT_TRUE(spinUntil([&] { return history.body() == QLatin1String("list"); }));
    // The failed request and the retry both count, as the recorder notes a request before failing
    // it.
    EXPECT_EQ(recorder->requests.filter(QStringLiteral("/price-history")).size(), 2);
    const frame::GymContext ctx = container->read(frame::gymContextProvider).value();
    const QVariantList rows = history.rows();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap first = rows[0].toMap();
    const QVariantMap second = rows[1].toMap();
    // Compared as sets, so the check does not depend on which of the two changes is listed first.
    EXPECT_EQ(QSet<QString>({first["oldPrice"].toString(), second["oldPrice"].toString()}),
              QSet<QString>({ctx.formatMoney(25000, "SYP"), ctx.formatMoney(30000, "SYP")}));
    EXPECT_EQ(QSet<QString>({first["newPrice"].toString(), second["newPrice"].toString()}),
              QSet<QString>({ctx.formatMoney(30000, "SYP"), ctx.formatMoney(32500, "SYP")}));

    // The owner is not in the local staff list yet: the id, in the gym's digits.
    EXPECT_TRUE(first["subtitle"].toString().endsWith(QString::fromUtf8("بواسطة ") + frame::bidiIsolate("١")))
        << first["subtitle"].toString().toStdString();

    // Once the staff list knows the user, the name follows.
    db::UsersCompanion owner = db::UsersCompanion::insert("Rami", "+963944000001", db::UserRole::owner);
    // The id is set by hand to match the user the server credits with the change; with any other
    // id the row would keep showing a number.
    owner.id = qint64(1);
    await(database().insertOrUpdate(database().users(), owner));
    // The open history picks up the new name from the database without another request, which the
    // count of three below confirms.
    ASSERT_TRUE(spinUntil([&] {
        return history.rows().value(0).toMap().value("subtitle").toString().endsWith(QString::fromUtf8("بواسطة Rami"));
    }));

    // Opening the history again asks the server again.
    PriceHistoryController again;
    again.setApp(scope.get());
    again.setPlanId(1);
    // A second controller begins by loading and does not reuse the rows the first one already has.
    EXPECT_EQ(again.body(), QStringLiteral("loading"));
    ASSERT_TRUE(spinUntil([&] { return again.body() == QLatin1String("list"); }));
    EXPECT_EQ(recorder->requests.filter(QStringLiteral("/price-history")).size(), 3);
}

TEST_F(PlansScreensFixture, PriceHistoryOfAnUnknownPlanHasNoPlanNameAndShowsTheServersRefusal)
{
    PriceHistoryController history;
    history.setApp(scope.get());
    // No seeded plan has this id, so neither the local list nor the server can name it.
    history.setPlanId(99);
    EXPECT_EQ(history.title(), QString::fromUtf8("تاريخ الأسعار"));
    ASSERT_TRUE(spinUntil([&] { return history.body() != QLatin1String("loading"); }));
    // The server knows no such plan: its own message.
    EXPECT_EQ(history.body(), QStringLiteral("failure"));
    // The wording belongs to the server, so the test asks just that there is some text to show.
    EXPECT_FALSE(history.failureText().isEmpty());
}

}  // namespace plans_views_test
