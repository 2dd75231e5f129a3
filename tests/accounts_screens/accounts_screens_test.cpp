// The report pages and the Accounts screen as their controllers give them to the views:
// error texts, captions, member rows and their routes, days left in the gym's zone, the
// profit card, the currency chips, and which reports are asked for.
#include "app/accounts/data/expenses_repository.h"
#include "app/accounts/data/report_providers.h"
#include "app/accounts/views/accounts_screen.h"
#include "app/accounts/views/report_page.h"
#include "app/accounts/views/report_views.h"
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/frame/device_settings.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;
using namespace korvane::accounts;
using korvane::test::await;
using korvane::test::spinUntil;
using korvane::test::spinFor;
using server::ApiErrorCode;
using server::ApiException;

namespace accounts_screens_test {

// The texts end in Z, so the result is in UTC and does not depend on the zone of the machine. Text
// that cannot be parsed gives an invalid QDateTime without an error.
QDateTime instant(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Western digits let the expected texts be written with plain numerals. Its zone decides which
// calendar day an instant falls on, in March three hours ahead of UTC.
const frame::GymContext kEnglishGym(QStringLiteral("en"), frame::DigitSetting::western,
                                    QStringLiteral("Asia/Damascus"));

// ---- Error panel, caption, routes, days left ---------------------------------------

TEST(ReportErrorPanel, TextAndIconFollowTheFailure)
{
    // The failure is kept as an exception_ptr, the form reportErrorView takes, so one table can
    // hold API errors and other exceptions side by side.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* icon;
        QString text;
    };
    // The fallback when a failure brings no message fit to show: an API error without text, or an
    // exception that is not an API error, whose own words ("disk") must not reach the user.
    const QString wrong = QStringLiteral(
        "Something went wrong. Please try again, and contact support if it keeps "
        "happening.");
    const Case cases[] = {
        {"forbidden", std::make_exception_ptr(ApiException(ApiErrorCode::forbidden, QStringLiteral("no"), {}, 403)),
         "lock", QStringLiteral("This report is for the gym owner only.")},
        {"network", std::make_exception_ptr(ApiException(ApiErrorCode::network)), "cloud-off",
         QStringLiteral("You're offline and there's no saved copy of this report. Connect to the internet, then pull "
                        "to refresh.")},
        {"server", std::make_exception_ptr(ApiException(ApiErrorCode::server, std::nullopt, {}, 500)), "cloud-off",
         QStringLiteral("You're offline and there's no saved copy of this report. Connect to the internet, then pull "
                        "to refresh.")},
        {"validation with a message",
         std::make_exception_ptr(
             ApiException(ApiErrorCode::validationFailed, QStringLiteral("The range is too long."), {}, 422)),
         "error-circle", QStringLiteral("The range is too long.")},
        {"not found without a message", std::make_exception_ptr(ApiException(ApiErrorCode::notFound)), "error-circle",
         wrong},
        {"not an api failure", std::make_exception_ptr(std::runtime_error("disk")), "error-circle", wrong},
    };
    // A refused request gets a fixed text and its own message "no" is dropped, while a validation
    // error shows the server's message. A network failure and a 500 read the same, since either
    // way there are no figures to show.
    for (const Case& k : cases) {
        const ReportErrorView v = reportErrorView(k.failure, true);
        EXPECT_EQ(v.icon, QString::fromLatin1(k.icon)) << k.name;
        EXPECT_EQ(v.text, k.text) << k.name;
    }
    // The second argument chooses the language: true for English, false for Arabic.
    EXPECT_EQ(reportErrorView(cases[0].failure, false).text, QStringLiteral("هذا التقرير لمالك النادي فقط."));
}

TEST(FreshnessCaption, SavedCopiesSayOfflineInTheWarningColour)
{
    // Icon and colour depend only on whether the copy is a saved one, and the language changes
    // only the words, so the four cases cover each pairing.
    struct Case {
        bool fromCache;
        bool english;
        const char* prefix;
        const char* icon;
        const char* color;
    };
    const Case cases[] = {
        {false, true, "Updated ", "schedule", "muted"},
        {true, true, "Offline — last updated ", "cloud-off", "warning"},
        {false, false, "آخر تحديث ", "schedule", "muted"},
        {true, false, "غير متصل — آخر تحديث ", "cloud-off", "warning"},
    };
    // The figures are two and a half hours old at the moment of viewing.
    const QDateTime at = instant("2026-03-14T07:00:00.000Z");
    const QDateTime now = instant("2026-03-14T09:30:00.000Z");
    for (const Case& k : cases) {
        const FreshnessView v = freshnessView(at, k.fromCache, now, kEnglishGym, k.english);
        EXPECT_TRUE(v.text.startsWith(QString::fromUtf8(k.prefix))) << v.text.toStdString();
        // Only the prefix is compared, so the wording of the relative time can change without
        // breaking this test. The length check still catches a caption that ends after its prefix.
        EXPECT_GT(v.text.size(), QString::fromUtf8(k.prefix).size()) << "the relative time follows";
        EXPECT_EQ(v.icon, QString::fromLatin1(k.icon));
        EXPECT_EQ(v.color, QString::fromLatin1(k.color));
    }
}

TEST(ReportMemberRoute, OnlyPlainIdsOpenAMemberPage)
{
    // The longest id accepted: 64 characters open a page and 65 do not. An id goes into the route
    // as it is, so slashes, dots, spaces and letters outside ASCII are refused, as is an empty id.
    const QString longest(64, QLatin1Char('a'));
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("m-1"), QStringLiteral("/members/m-1")},
        {QStringLiteral("A9z"), QStringLiteral("/members/A9z")},
        {longest, QStringLiteral("/members/") + longest},
        {longest + QLatin1Char('a'), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("../x"), std::nullopt},
        {QStringLiteral("a/b"), std::nullopt},
        {QStringLiteral("a b"), std::nullopt},
        {QStringLiteral("m-1\n"), std::nullopt},
        {QStringLiteral("é"), std::nullopt},
    };
    // The id with a newline at its end matters for a pattern closed with $, which also matches
    // just before a final newline. The check has to reach the true end of the text.
    for (const auto& [id, route] : cases) {
        EXPECT_EQ(reportMemberRoute(id), route) << id.toStdString();
    }
}

// The PC in Los Angeles, the gym on Kiritimati (UTC+14): at 11:00 UTC on 14 March the
// PC is still on the 14th and the gym is on the 15th.
class ZoneAheadOfThePc : public ::testing::Test {
protected:
    // The C library keeps the zone it last read, so tzset() must follow the change of TZ for local
    // time to move to Los Angeles.
    void SetUp() override
    {
        saved_ = qgetenv("TZ");
        qputenv("TZ", "America/Los_Angeles");
        tzset();
    }
    // The zone belongs to the whole process, so it is put back for the tests that run after this
    // one. It runs even when an assertion in the test body fails.
    void TearDown() override
    {
        qputenv("TZ", saved_);
        tzset();
    }
    QByteArray saved_;
};

// In the gym it is 01:00 on 15 March. An end at 09:00 UTC on the 15th is 23:00 that same gym day,
// so 0 days are left, while counting in UTC or in the PC's zone would give 1.
TEST_F(ZoneAheadOfThePc, ExpiringDaysLeftCountsGymDaysAndClamps)
{
    const QTimeZone gymZone("Pacific/Kiritimati");
    const QDateTime now = instant("2026-03-14T11:00:00.000Z");
    // Only the end is filled in, since the day count has no need of the other fields here.
    const auto endingAt = [](const char* text) {
        server::ReportSubscription s;
        s.endsAt = instant(text);
        return std::optional(s);
    };
    struct Case {
        const char* name;
        std::optional<server::ReportSubscription> current;
        std::optional<qint64> left;
    };
    // An end on the gym's 14th would be -1 day and is raised to 0, and one in 2100 is cut to 9999.
    // A member without a current subscription has no value at all, which is not the same as 0.
    const Case cases[] = {
        {"ended yesterday", endingAt("2026-03-14T09:00:00.000Z"), 0},
        {"ends later today", endingAt("2026-03-15T09:00:00.000Z"), 0},
        {"ends tomorrow", endingAt("2026-03-15T11:00:00.000Z"), 1},
        {"far future", endingAt("2100-01-01T00:00:00.000Z"), 9999},
        {"no current subscription", std::nullopt, std::nullopt},
    };
    // The present moment is passed in, so the result does not change with the day the test runs.
    for (const Case& k : cases) {
        EXPECT_EQ(expiringDaysLeft(k.current, now, gymZone), k.left) << k.name;
    }
}

// ---- Rows and cards ----------------------------------------------------------------

TEST(ReportRows, WindowsAndThresholdsTakeTheirPluralForms)
{
    // The digits come from the gym and the words from the last argument, so the two can differ: an
    // English line in this gym still shows Eastern digits.
    const frame::GymContext eastern(QStringLiteral("ar"), frame::DigitSetting::eastern,
                                    QStringLiteral("Asia/Damascus"));
    EXPECT_EQ(withinDaysText(7, kEnglishGym, true), QStringLiteral("within 7 days"));
    EXPECT_EQ(withinDaysText(1, kEnglishGym, true), QStringLiteral("within 1 day"));
    // Arabic needs a different noun for each range of numbers: 7 takes the plural, 2 takes a dual
    // form that holds no digit at all, and 14 takes the singular. A single pattern with the number
    // filled in would be wrong for two of them.
    EXPECT_EQ(withinDaysText(7, eastern, false), QStringLiteral("خلال ٧ أيام"));
    EXPECT_EQ(withinDaysText(2, eastern, false), QStringLiteral("خلال يومين"));
    EXPECT_EQ(noCheckinText(14, eastern, false), QStringLiteral("بلا حضور منذ ١٤ يوماً"));
    EXPECT_EQ(noCheckinText(14, eastern, true), QStringLiteral("no check-in for ١٤ days"));
    EXPECT_EQ(visitsAMonthText(4, kEnglishGym, true), QStringLiteral("4 or more visits a month"));
    EXPECT_EQ(visitsAMonthText(4, kEnglishGym, false), QStringLiteral("4 زيارات فأكثر في الشهر"));
}

TEST(ReportRows, CustomPriceRowsNameWhatTheyCanAndColourTheDifference)
{
    // Paid 15000 against a list price of 20000, a difference of -5000. No currency is set, so the
    // row must use the one passed in.
    server::ReportSubscription below;
    below.memberId = QStringLiteral("m-1");
    below.planId = 3;
    below.performedBy = 9;
    below.listPrice = 20000;
    below.pricePaid = 15000;
    below.startsAt = instant("2026-03-02T08:00:00.000Z");
    // A copy with the opposite sign, 25000 - 20000 = 5000, and with its own currency, which must
    // win over the SYP passed in. Its id is not plain, so the row cannot be opened.
    server::ReportSubscription above = below;
    above.pricePaid = 25000;
    above.currency = QStringLiteral("USD");
    above.memberId = QStringLiteral("../x");
    // Names are looked up by number: user 9 did the sale and plan 3 was sold, the same numbers as
    // in the subscription above.
    const ReportLookups lookups{.userNames = {{9, QStringLiteral("Huda")}},
                                .planNames = {{3, QStringLiteral("Monthly")}}};

    const ReportRowView named =
        customPriceRow(below, QStringLiteral("Rami"), &lookups, QStringLiteral("SYP"), kEnglishGym, true);
    EXPECT_EQ(named.title, QStringLiteral("Rami"));
    // Names keep their own direction in a line of either language.
    EXPECT_TRUE(named.subtitle.startsWith(frame::nameIsolate(QStringLiteral("Monthly")) + QStringLiteral(" · List price ")))
        << named.subtitle.toStdString();
    EXPECT_TRUE(named.subtitle.contains(QStringLiteral(" → Paid "))) << named.subtitle.toStdString();
    EXPECT_TRUE(named.detail.startsWith(QStringLiteral("By ") + frame::nameIsolate(QStringLiteral("Huda")) + " · "))
        << named.detail.toStdString();
    // The trailing figure is paid minus list, so a price below the list is negative and takes the
    // danger colour.
    EXPECT_EQ(named.trailing, kEnglishGym.formatMoney(-5000, QStringLiteral("SYP")));
    EXPECT_EQ(named.trailingColor, QStringLiteral("danger"));
    EXPECT_EQ(named.route, QStringLiteral("/members/m-1"));

    // With neither a member name nor lookups the row must still be built. The plan and the user
    // then appear by number, and the null lookups pointer is allowed.
    const ReportRowView unknown =
        customPriceRow(above, std::nullopt, nullptr, QStringLiteral("SYP"), kEnglishGym, true);
    EXPECT_EQ(unknown.title, QStringLiteral("Unknown member"));
    EXPECT_TRUE(unknown.subtitle.startsWith(frame::nameIsolate(QStringLiteral("Plan 3")) + " · "))
        << unknown.subtitle.toStdString();
    EXPECT_TRUE(unknown.detail.startsWith(QStringLiteral("By ") + frame::nameIsolate(QStringLiteral("User 9")) + " · "));
    // The amount is in the subscription's own USD, although SYP is the currency given for the
    // page.
    EXPECT_EQ(unknown.trailing, kEnglishGym.formatMoney(5000, QStringLiteral("USD")));
    EXPECT_EQ(unknown.trailingColor, QStringLiteral("success"));
    EXPECT_TRUE(unknown.route.isEmpty()) << "an id that is not plain opens nothing";

    // In Arabic the line reads right to left: a Latin plan name stays at its start and
    // the arrow points from the list price on to the price paid.
    const frame::GymContext arabicGym(QStringLiteral("ar"), frame::DigitSetting::western,
                                      QStringLiteral("Asia/Damascus"));
    const ReportRowView arabic =
        customPriceRow(below, QStringLiteral("Rami"), &lookups, QStringLiteral("SYP"), arabicGym, false);
    EXPECT_TRUE(arabic.subtitle.startsWith(frame::nameIsolate(QStringLiteral("Monthly")) + QStringLiteral(" · سعر الخطة ")))
        << arabic.subtitle.toStdString();
    EXPECT_TRUE(arabic.subtitle.contains(QStringLiteral(" ← دُفع "))) << arabic.subtitle.toStdString();
}

TEST(ReportRows, GuestsWithoutANameAreUnnamed)
{
    // A missing name and one of only spaces must look alike, otherwise the second would leave a
    // row with a blank title.
    for (const std::optional<QString>& name : {std::optional<QString>(), std::optional(QStringLiteral("   "))}) {
        const ReportRowView v = frequentGuestRow(
            {.guestPhone = QStringLiteral("0944000001"), .guestName = name, .count = 5, .totalPaid = 5000},
            QStringLiteral("SYP"), kEnglishGym, true);
        EXPECT_EQ(v.title, QStringLiteral("Unnamed guest"));
        EXPECT_TRUE(v.subtitle.contains(QStringLiteral("5 visits · Paid "))) << v.subtitle.toStdString();
        // A guest is known by phone number and has no member id, so there is no member page to
        // open.
        EXPECT_TRUE(v.route.isEmpty());
    }
}

TEST(ProfitCard, TheHeadlineFollowsTheSignOfTheNet)
{
    struct Case {
        qint64 net;
        const char* label;
        const char* icon;
        const char* color;
    };
    // Zero counts as a profit: only a net below zero turns the label, the icon and the colour. The
    // empty colour leaves the headline in its normal one.
    const Case cases[] = {
        {-15000, "Net loss", "trending-down", "danger"},
        {0, "Net profit", "trending-up", ""},
        {2500, "Net profit", "trending-up", ""},
    };
    for (const Case& k : cases) {
        server::ReportSummary s;
        s.net = k.net;
        const ProfitCardView v = profitCardView(s, QStringLiteral("SYP"), kEnglishGym, true);
        EXPECT_EQ(v.headline.label, QString::fromLatin1(k.label)) << k.net;
        EXPECT_EQ(v.headline.icon, QString::fromLatin1(k.icon));
        EXPECT_EQ(v.headline.color, QString::fromLatin1(k.color));
        // The expected text comes from the same formatter as the card's, so this proves the right
        // amount and currency but not how the amount is written.
        EXPECT_EQ(v.headline.value, kEnglishGym.formatMoney(k.net, QStringLiteral("SYP")));
        EXPECT_TRUE(v.headline.emphasised);
        EXPECT_EQ(v.rows.size(), 4);
    }
    // This looks at the finished text, because the comparison in the loop would still pass if the
    // formatter itself dropped the sign.
    server::ReportSummary loss;
    loss.net = -15000;
    EXPECT_TRUE(profitCardView(loss, QStringLiteral("SYP"), kEnglishGym, true).headline.value.contains(QChar(u'-')))
        << "a loss keeps its minus sign";
}

TEST(DashboardFigures, RowsAndColumnsFollowWhatTheServerSent)
{
    server::ReportSummary none;
    // A summary with none of these figures gives no view at all instead of an empty card.
    EXPECT_FALSE(dashboardFiguresView(none, QStringLiteral("SYP"), kEnglishGym, true));

    server::ReportSummary audienceOnly;
    audienceOnly.revenueByAudience = server::RevenueByAudience{.all = 1, .female = 2, .male = 3};
    const auto a = dashboardFiguresView(audienceOnly, QStringLiteral("SYP"), kEnglishGym, true);
    // Stops the test here when there is no view, since the lines after it read through the
    // optional.
    ASSERT_TRUE(a);
    // Revenue by audience has a place of its own beside the table, so on its own it brings neither
    // rows nor column headings.
    EXPECT_TRUE(a->rows.isEmpty());
    EXPECT_TRUE(a->columns.isEmpty());
    EXPECT_TRUE(a->hasAudience);
    EXPECT_EQ(a->audience.size(), 3);

    server::ReportSummary checkinsOnly;
    checkinsOnly.checkinsByGender = server::GenderCount{.m = 4, .f = 6, .unknown = 0};
    const auto c = dashboardFiguresView(checkinsOnly, QStringLiteral("SYP"), kEnglishGym, true);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->rows.size(), 1);
    EXPECT_EQ(c->rows[0].label, QStringLiteral("Attendance"));
    EXPECT_EQ(c->rows[0].women, QStringLiteral("6"));
    EXPECT_EQ(c->rows[0].men, QStringLiteral("4"));
    // The unknown count is 0, so no third column appears.
    EXPECT_EQ(c->columns, (QStringList{QStringLiteral("Women"), QStringLiteral("Men")}));

    // The check-ins of 4 men and 6 women stay, and the daily entries add 1 man and 2 of unknown
    // gender. Attendance is then 4 + 1 = 5 men and 0 + 2 = 2 unknown.
    server::ReportSummary someUnknown = checkinsOnly;
    someUnknown.dailyEntriesByGender = server::GenderCount{.m = 1, .f = 0, .unknown = 2};
    // Left at its defaults on purpose: members sent with zero counts still get their rows, unlike
    // members not sent at all.
    someUnknown.membersByGender = server::MembersByGender{};
    const auto u = dashboardFiguresView(someUnknown, QStringLiteral("SYP"), kEnglishGym, true);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->rows.size(), 3);
    // Attendance comes last once there are member rows above it, while it was the first row when
    // it stood alone.
    EXPECT_EQ(u->rows[2].men, QStringLiteral("5")) << "check-ins and daily entries add up";
    EXPECT_EQ(u->rows[2].unknown, QStringLiteral("2"));
    EXPECT_EQ(u->columns.size(), 3) << "some unknown gender gives every row the third column";
}

// ---- The pages and the screen over a container -------------------------------------

enum class Answer { ok, network, forbidden };

// Answers each report from `answers` by path and notes every request.
class FakeReportServer : public server::ApiClient {
public:
    // Applies to every path at once and is read when the request runs, so a test can let a first
    // load through and make the next one fail.
    Answer answer = Answer::ok;
    QHash<QString, QJsonObject> answers;
    // Paths in the order they were asked for. The method, the body and the query are not kept, so
    // two periods of the same report look the same here.
    QStringList requests;

    // A throw inside the coroutine is kept in the task and raised at the caller's co_await, so the
    // failure arrives the way one from a real client would.
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString path, server::ApiBody, server::Query) override
    {
        // Noted before the outcome is decided, so a failed attempt counts as a request too.
        requests << path;
        switch (answer) {
        case Answer::network:
            throw ApiException(ApiErrorCode::network);
        case Answer::forbidden:
            throw ApiException(ApiErrorCode::forbidden, QStringLiteral("forbidden"), {}, 403);
        case Answer::ok:
            break;
        }
        // A path without a prepared answer gets an empty list, so tests about the summary need not
        // set up a revenue answer.
        co_return answers.value(path, QJsonObject{{"data", QJsonArray{}}});
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
    // Matches the whole path, so a report with a longer path is not counted along with it.
    int count(const char* path) const { return int(requests.count(QString::fromLatin1(path))); }
};

// The container takes ownership of the client it is given, while the fake must stay in the test's
// hands. This thin client can be handed over in its place, and the one it refers to has to outlive
// it.
class ForwardingApi : public server::ApiClient {
public:
    explicit ForwardingApi(server::ApiClient& inner) : inner_(inner) {}
    QCoro::Task<QJsonObject> apiRequest(QByteArray m, QString p, server::ApiBody b, server::Query q) override
    {
        co_return co_await inner_.apiRequest(m, p, b, q);
    }
    QCoro::Task<> download(QUrl u, QString f) override { co_await inner_.download(u, f); }

private:
    server::ApiClient& inner_;
};

// The subscription starts 30 days before its end, and its id comes from the member's, so members
// with different ids never share one. Names must be Latin-1.
server::ReportMember member(const char* id, const char* name, const char* endsAt)
{
    server::ReportMember m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromLatin1(name);
    m.membershipNumber = QStringLiteral("12");
    server::ReportSubscription s;
    s.id = QStringLiteral("s-") + m.id;
    s.memberId = m.id;
    s.planId = 1;
    s.endsAt = instant(endsAt);
    s.startsAt = s.endsAt.addDays(-30);
    m.currentSubscription = s;
    return m;
}

// Rows are written with the model's own toJson(), so the answers keep the field names the model
// uses if those are ever changed.
QJsonObject listAnswer(const QList<server::ReportMember>& members)
{
    QJsonArray rows;
    for (const auto& m : members) rows.append(m.toJson());
    return {{"data", rows}};
}

// The rows as a list view reads them: each role of each row by its name.
QVariantList shownRows(ReportPageController& page)
{
    QAbstractItemModel& model = *page.rowsModel();
    const QHash<int, QByteArray> roles = model.roleNames();
    QVariantList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        QVariantMap row;
        for (auto it = roles.begin(); it != roles.end(); ++it) {
            row.insert(QString::fromLatin1(it.value()), model.data(model.index(i, 0), it.key()));
        }
        out << row;
    }
    return out;
}

class ReportScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A directory that could not be made would otherwise show up later as a database error.
        ASSERT_TRUE(dir.isValid());
        // A table of cases sets up again: each run has a database of its own.
        dbPath = dir.filePath(QStringLiteral("desk-%1.sqlite").arg(++runs));
        // Some tests call SetUp() again for each case, so what an earlier case changed in the
        // server and the connection has to be put back here.
        api.answers.clear();
        api.answer = Answer::ok;
        online = true;
        auto owned = db::AppDatabase::open(dbPath);
        // The container takes the database over further down. This plain pointer serves the tests
        // and the repository, and is good only until the container is disposed.
        database = owned.get();
        // Both callbacks read the fixture's members at each call, so a test can go offline or move
        // the clock after the repository is made.
        repository = std::make_shared<ReportsRepository>(
            api, *database, [this] { return online; }, [this] { return now; });
        const frame::GymContext gym = kEnglishGym;
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider, std::move(owned)),
            frame::overrideWith(server::apiClientProvider,
                                [this](frame::ProviderContainer&) { return std::make_unique<ForwardingApi>(api); }),
            frame::overrideWith(reportsRepositoryProvider,
                                [this](frame::ProviderContainer&) {
                                    // The holder shares the repository, so the container and the
                                    // fixture use the same one.
                                    return std::make_unique<ReportsRepositoryHolder>(
                                        ReportsRepositoryHolder{repository});
                                }),
            frame::overrideWith(
                deviceClockProvider,
                [this](frame::ProviderContainer&) { return std::make_unique<DeviceClock>([this] { return now; }); }),
            frame::overrideWith(frame::gymContextProvider,
                                [gym](frame::ProviderContainer&) {
                                    return std::make_unique<frame::Computed<frame::GymContext>>(
                                        [gym] { return gym; }, std::initializer_list<frame::Notifier*>{});
                                }),
            frame::overrideWith(frame::gymCurrencyProvider, [](frame::ProviderContainer&) {
                return std::make_unique<frame::Computed<QString>>([] { return QStringLiteral("SYP"); },
                                                                  std::initializer_list<frame::Notifier*>{});
            })});
        // Done after the container exists, and awaited, so that a test's first texts are already
        // in English.
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
    }
    // Tests that loop over cases also call this by hand before the next SetUp().
    void TearDown() override { c->dispose(); }

    // Gives work already waiting in the event loop a chance to run. Without it, a check that
    // something was not requested could pass only because it came too early.
    void settle()
    {
        spinFor(50);
    }

    // Declared first, so it is destroyed last: the files inside it stay until the container and
    // the repository are gone.
    QTemporaryDir dir;
    int runs = 0;
    QString dbPath;
    db::AppDatabase* database = nullptr;
    FakeReportServer api;
    bool online = true;
    QDateTime now = instant("2026-03-14T09:30:00.000Z");
    std::shared_ptr<ReportsRepository> repository;
    // Declared last and so destroyed first, before the server, the clock and the repository that
    // its providers refer to.
    std::unique_ptr<frame::ProviderContainer> c;
};

TEST_F(ReportScreens, APageGoesFromLoadingToRowsEmptyOrError)
{
    struct Case {
        const char* name;
        Answer answer;
        QList<server::ReportMember> members;
        const char* mode;
        int rows;
    };
    const Case cases[] = {
        {"three members",
         Answer::ok,
         {member("m-1", "Rami", "2026-03-15T10:00:00.000Z"), member("m-2", "Huda", "2026-03-16T10:00:00.000Z"),
          member("m-3", "Sami", "2026-03-17T10:00:00.000Z")},
         "rows",
         3},
        {"none", Answer::ok, {}, "empty", 0},
        {"offline without a copy", Answer::network, {}, "error", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The framework has already run SetUp() once. Starting over gives each case an empty
        // database; with the first case's saved copy still there, the offline case would show rows
        // instead of an error.
        TearDown();
        SetUp();
        // The outcome and the rows must be in place before setPage(), which starts the load.
        api.answer = k.answer;
        api.answers.insert(QStringLiteral("/reports/expiring"), listAnswer(k.members));
        ReportPageController page;
        page.attach(*c);
        page.setPage(QStringLiteral("expiring"));
        // The answer comes through the event loop, so straight after setPage() the page is still
        // loading and has no caption yet.
        EXPECT_EQ(page.mode(), QStringLiteral("loading"));
        EXPECT_TRUE(page.caption().isEmpty());
        ASSERT_TRUE(spinUntil([&] { return page.mode() != QLatin1String("loading"); }));
        EXPECT_EQ(page.mode(), QString::fromLatin1(k.mode));
        EXPECT_EQ(shownRows(page).size(), k.rows);
        // An empty list is still an answer from the server and has a time to show. Only the failed
        // load goes without a caption.
        EXPECT_EQ(page.caption().isEmpty(), k.answer != Answer::ok) << "figures come with their caption";
        EXPECT_EQ(page.error().value("icon").toString(),
                  k.answer == Answer::network ? QStringLiteral("cloud-off") : QString());
    }
}

TEST_F(ReportScreens, AFailedReloadKeepsTheRowsAndShowsNoError)
{
    api.answers.insert(QStringLiteral("/reports/inactive"),
                       listAnswer({member("m-1", "Rami", "2026-04-01T10:00:00.000Z"),
                                   member("m-2", "Huda", "2026-04-01T10:00:00.000Z")}));
    ReportPageController page;
    page.attach(*c);
    page.setPage(QStringLiteral("inactive"));
    ASSERT_TRUE(spinUntil([&] { return page.mode() == QLatin1String("rows"); }));
    // Kept to prove that the failed reload does not touch the time shown: it must stay that of the
    // rows on screen.
    const QVariantMap caption = page.caption();

    api.answer = Answer::forbidden;
    page.refresh();
    // Checked before the event loop runs again, so the flag has to be set by refresh() itself.
    EXPECT_TRUE(page.refreshing());
    ASSERT_TRUE(spinUntil([&] { return !page.refreshing(); }));
    // The provider is in its error phase while the page goes on showing the old rows. Without this
    // check the test would also pass if the reload had never failed.
    EXPECT_EQ(c->read(inactiveMembersProvider).phase(), MemberListState::Phase::Error) << "the reload did fail";
    EXPECT_EQ(page.mode(), QStringLiteral("rows"));
    EXPECT_EQ(shownRows(page).size(), 2);
    EXPECT_EQ(page.caption(), caption);
    EXPECT_TRUE(page.error().isEmpty());
    // The 14 days are the report's threshold and not a count for this member, so each row carries
    // the same text.
    EXPECT_EQ(shownRows(page).first().toMap().value("trailing").toString(), QStringLiteral("no check-in for 14 days"));
}

TEST_F(ReportScreens, AnExpiringRowCountsFromTodayAndOpensOnlyPlainIds)
{
    // 09:30 UTC on 14 March is 11:30 in Damascus.
    api.answers.insert(QStringLiteral("/reports/expiring"),
                       listAnswer({member("m-1", "Rami", "2026-03-13T10:00:00.000Z"),
                                   member("../x", "Odd", "2026-03-16T10:00:00.000Z")}));
    ReportPageController page;
    page.attach(*c);
    page.setPage(QStringLiteral("expiring"));
    spinUntil([&] { return page.mode() != QLatin1String("loading"); });
    // The error text is printed on failure, since a wait that ran out and a page in error would
    // otherwise look the same here.
    ASSERT_EQ(page.mode(), QStringLiteral("rows")) << page.error().value("text").toString().toStdString();
    const QVariantList rows = shownRows(page);
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap ended = rows[0].toMap();
    // The end was yesterday, 13 March, but the server still listed the member. The count is raised
    // to 0, so the row says today and not a negative number.
    EXPECT_EQ(ended.value("trailing").toString(), QStringLiteral("Ends today"));
    EXPECT_EQ(ended.value("trailingColor").toString(), QStringLiteral("warning"));
    EXPECT_EQ(ended.value("route").toString(), QStringLiteral("/members/m-1"));
    EXPECT_TRUE(ended.value("tappable").toBool());
    EXPECT_TRUE(ended.value("subtitle").toString().startsWith(QStringLiteral("No. ")));
    const QVariantMap odd = rows[1].toMap();
    // From 14 to 16 March by the gym's calendar. The id has a slash and dots, so the row is shown
    // but cannot be tapped.
    EXPECT_EQ(odd.value("trailing").toString(), QStringLiteral("2 days left"));
    EXPECT_FALSE(odd.value("tappable").toBool());
    EXPECT_TRUE(odd.value("route").toString().isEmpty());
    EXPECT_EQ(page.header().value("text").toString(), QStringLiteral("within 7 days"));
}

// A list view keeps its rows and its place when only their texts change (the language),
// and takes the new count when a reload brings another number of rows.
TEST_F(ReportScreens, TheRowsFollowTheLanguageInPlaceAndAReloadsCount)
{
    api.answers.insert(QStringLiteral("/reports/expiring"),
                       listAnswer({member("m-1", "Rami", "2026-03-16T10:00:00.000Z"),
                                   member("m-2", "Huda", "2026-03-17T10:00:00.000Z"),
                                   member("m-3", "Sami", "2026-03-18T10:00:00.000Z")}));
    ReportPageController page;
    page.attach(*c);
    page.setPage(QStringLiteral("expiring"));
    ASSERT_TRUE(spinUntil([&] { return page.mode() == QLatin1String("rows"); }));
    QAbstractItemModel& model = *page.rowsModel();
    // Reads the model anew at each call. A row that does not exist gives an empty text instead of
    // failing, so it can be used inside a wait.
    const auto trailing = [&](int row) { return shownRows(page).value(row).toMap().value("trailing").toString(); };
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(trailing(0), QStringLiteral("2 days left"));
    // Made only after the first rows are in, so the reset that brought them is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy edits(&model, &QAbstractItemModel::dataChanged);

    await(c->read(frame::localeProvider).setLocale(QStringLiteral("ar")));
    // Two days take the Arabic dual, so no digit appears. The wait is needed because the rows
    // change some time after the locale does.
    ASSERT_TRUE(spinUntil([&] { return trailing(0) == QStringLiteral("يومان متبقيان"); })) << trailing(0).toStdString();
    EXPECT_EQ(shownRows(page).value(2).toMap().value("title").toString(), QStringLiteral("Sami"));
    // A reset would make a list view drop its rows and its scroll position, so a change of texts
    // has to arrive as edits.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(edits.count(), 1);

    api.answers.insert(QStringLiteral("/reports/expiring"),
                       listAnswer({member("m-9", "Nour", "2026-03-20T10:00:00.000Z")}));
    page.refresh();
    ASSERT_TRUE(spinUntil([&] { return !page.refreshing(); }));
    EXPECT_EQ(model.rowCount(), 1);
    // Going from three rows to one changes the structure, so here a reset is right.
    EXPECT_GE(resets.count(), 1);
    EXPECT_EQ(shownRows(page).value(0).toMap().value("title").toString(), QStringLiteral("Nour"));
    EXPECT_EQ(shownRows(page).value(0).toMap().value("route").toString(), QStringLiteral("/members/m-9"));
}

TEST_F(ReportScreens, GuestMonthsStepAcrossYearsAndNotPastThisMonth)
{
    // Set before the month provider is first read, because the provider takes its month from the
    // clock at that moment.
    now = instant("2026-01-10T09:00:00.000Z");
    ReportPageController page;
    page.attach(*c);
    page.setPage(QStringLiteral("guests"));
    auto& month = c->read(guestsMonthProvider);
    ASSERT_EQ(month.state(), QDate(2026, 1, 1));
    EXPECT_FALSE(page.header().value("nextEnabled").toBool());
    // The header already says the step is disabled, but the call itself must refuse as well and
    // leave the month as it is.
    page.nextMonth();
    EXPECT_EQ(month.state(), QDate(2026, 1, 1));
    page.previousMonth();
    // From January the step back has to lower the year too, not give month 0.
    EXPECT_EQ(month.state(), QDate(2025, 12, 1));
    EXPECT_TRUE(page.header().value("nextEnabled").toBool());
    EXPECT_EQ(page.header().value("month").toString(), kEnglishGym.formatMonthYear(2025, 12));
    page.nextMonth();
    EXPECT_EQ(month.state(), QDate(2026, 1, 1));
}

// Expenses are worked out from the net so that the figures agree: a net of -15000 gives 45000 +
// 15000 = 60000 of expenses.
QJsonObject summaryAnswer(qint64 net)
{
    server::ReportSummary s;
    s.net = net;
    s.revenue = {.subscriptions = 40000, .dailyEntries = 5000, .total = 45000};
    s.expensesTotal = 45000 - net;
    s.activeMembers = 12;
    return {{"data", s.toJson()}};
}

TEST_F(ReportScreens, ASingleDayNeverAsksForTheRevenue)
{
    api.answers.insert(QStringLiteral("/reports/summary"), summaryAnswer(100));
    // Chosen before the screen is attached. The period starts as this month, and attaching first
    // would already ask for the revenue.
    c->read(reportPeriodProvider).setKind(ReportPeriodKind::today);
    AccountsScreenController accounts;
    accounts.attach(*c);
    ASSERT_TRUE(spinUntil([&] { return accounts.summaryMode() == QLatin1String("data"); }));
    EXPECT_EQ(accounts.chartMode(), QStringLiteral("singleDay"));
    accounts.refresh();
    ASSERT_TRUE(spinUntil([&] { return !accounts.refreshing(); }));
    // The check below is that a request never came, so a late one is first given time to show
    // itself.
    settle();
    // One from attaching and one from the refresh, which proves that the refresh did run while the
    // revenue stayed unasked.
    EXPECT_EQ(api.count("/reports/summary"), 2);
    EXPECT_EQ(api.count("/reports/revenue"), 0) << api.requests.join(", ").toStdString();

    // A longer period asks for it.
    c->read(reportPeriodProvider).setKind(ReportPeriodKind::month);
    // No revenue answer is prepared, so the fake sends an empty list. The chart still counts as
    // having data.
    ASSERT_TRUE(spinUntil([&] { return accounts.chartMode() == QLatin1String("data"); }));
    EXPECT_EQ(api.count("/reports/revenue"), 1);
}

// After a local write that moves a figure (an expense added, then Back), the screen loads
// its figures again and its caption tells their time; a write elsewhere loads nothing.
TEST_F(ReportScreens, ALocalChangeLoadsTheFiguresAgainWithTheirTime)
{
    api.answers.insert(QStringLiteral("/reports/summary"), summaryAnswer(100));
    AccountsScreenController accounts;
    accounts.attach(*c);
    // Both loads must be finished before the counts are taken, or the first revenue request might
    // be counted as a reload.
    ASSERT_TRUE(spinUntil([&] { return accounts.summaryMode() == QLatin1String("data") && accounts.chartMode() == QLatin1String("data"); }));
    settle();
    ASSERT_EQ(api.count("/reports/summary"), 1);
    const int revenueLoads = api.count("/reports/revenue");

    // Two hours on, a write the figures do not depend on.
    now = now.addSecs(2 * 3600);
    await(db::writeSyncStateValue(*database, QStringLiteral("last_sync_at"), QStringLiteral("x")));
    settle();
    // A longer wait than settle(), so that a reload started with some delay would also be seen
    // here.
    spinFor(400);
    EXPECT_EQ(api.count("/reports/summary"), 1);
    EXPECT_EQ(accounts.summaryCaption().value("text").toString(), QStringLiteral("Updated 2 hours ago"));

    // An expense in another currency: the figures, the series and the currencies load again.
    api.answers.insert(QStringLiteral("/reports/summary"), summaryAnswer(-900));
    // Writes to the same open database that the container's providers use, which is how the screen
    // can learn of the new expense.
    ExpensesRepository expenses(*database);
    await(expenses.createExpense(5000, db::ExpenseCategory::rent, QStringLiteral("USD"), QString(), 1,
                                 db::DateTime::fromQDateTime(now)));
    // The mode is "data" before the reload as well, so the request count is what shows that a new
    // load took place. The revenue is waited for too because it is checked right after.
    ASSERT_TRUE(spinUntil([&] {
        return api.count("/reports/summary") == 2 && accounts.summaryMode() == QLatin1String("data")
               && !c->read(revenueSummaryProvider).isLoading();
    }));
    EXPECT_EQ(accounts.profit().value("headline").toMap().value("label").toString(), QStringLiteral("Net loss"));
    EXPECT_EQ(accounts.summaryCaption().value("text").toString(), QStringLiteral("Updated Just now"));
    EXPECT_EQ(api.count("/reports/revenue"), revenueLoads + 1);
    // The list of currencies is loaded separately from the figures, so it gets a wait of its own.
    // USD from the expense joins the gym's SYP.
    ASSERT_TRUE(spinUntil([&] { return accounts.showCurrencyChips(); }));
    EXPECT_EQ(accounts.currencyChips().size(), 2);
}

TEST_F(ReportScreens, ANetLossHeadsTheCardInTheErrorColour)
{
    api.answers.insert(QStringLiteral("/reports/summary"), summaryAnswer(-15000));
    AccountsScreenController accounts;
    accounts.attach(*c);
    ASSERT_TRUE(spinUntil([&] { return accounts.summaryMode() == QLatin1String("data"); }));
    const QVariantMap headline = accounts.profit().value("headline").toMap();
    EXPECT_EQ(headline.value("label").toString(), QStringLiteral("Net loss"));
    EXPECT_EQ(headline.value("color").toString(), QStringLiteral("danger"));
    // The headline keeps the sign, so a loss is recognisable without its colour.
    EXPECT_EQ(headline.value("value").toString(), kEnglishGym.formatMoney(-15000, QStringLiteral("SYP")));
    EXPECT_TRUE(accounts.summaryNote().isEmpty());
}

TEST_F(ReportScreens, CurrencyChipsOnlyWithMoreThanOneCurrency)
{
    ReportState<QStringList>* currencies = nullptr;
    AccountsScreenController accounts;
    accounts.attach(*c);
    currencies = &c->read(currenciesProvider);
    ASSERT_TRUE(spinUntil([&] { return currencies->hasValue(); }));
    // The database is still empty, so the gym's own currency is the only entry, and a single
    // choice needs no chips.
    EXPECT_EQ(currencies->value(), QStringList{QStringLiteral("SYP")});
    EXPECT_FALSE(accounts.showCurrencyChips());
    EXPECT_TRUE(accounts.currencyChips().isEmpty());

    // A plan with its currency in small letters. The code must come out as USD, otherwise the same
    // currency could appear twice.
    await(database->customUpdate(QStringLiteral("INSERT INTO plans(id, name, type, duration_days, price, currency) "
                                                "VALUES(1, 'Gold', 'daily', 1, 100, 'usd')"),
                                 {}, {}));
    // Asks for the list again by hand, so this test does not depend on the table change being
    // noticed.
    currencies->invalidate();
    // The old value stays available during a reload, so hasValue() alone would be true too early.
    ASSERT_TRUE(spinUntil([&] { return currencies->hasValue() && !currencies->isLoading(); }));
    EXPECT_TRUE(accounts.showCurrencyChips());
    ASSERT_EQ(accounts.currencyChips().size(), 2);
    // The gym's currency comes first and the others follow it.
    EXPECT_EQ(accounts.currencyChips()[1].toMap().value("value").toString(), QStringLiteral("USD"));

    accounts.chooseCurrency(QStringLiteral("USD"));
    EXPECT_EQ(c->read(chosenReportCurrencyProvider).state(), QStringLiteral("USD"));
    EXPECT_EQ(accounts.currency(), QStringLiteral("USD"));
    accounts.chooseCurrency(QStringLiteral("SYP"));
    // Stored as no choice, not as "SYP", so that picking the gym's currency is the same as never
    // having picked one.
    EXPECT_EQ(c->read(chosenReportCurrencyProvider).state(), std::nullopt) << "the gym's own currency is none";
}

TEST_F(ReportScreens, SavedCopiesShowOfflineWithTheirCaption)
{
    struct Case {
        const char* name;
        bool online;
        Answer answer;
        int requests;
    };
    // A device that knows it is offline asks for nothing. With an unreachable server the summary
    // and the revenue are each tried once, and only then do the saved copies take over.
    const Case cases[] = {
        {"device offline", false, Answer::ok, 0},
        {"server unreachable", true, Answer::network, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        {
            // A first visit online leaves the copies.
            api.answers.insert(QStringLiteral("/reports/summary"), summaryAnswer(-15000));
            // The inner block ends this controller's life before the container it is attached to
            // is disposed.
            AccountsScreenController first;
            first.attach(*c);
            // Both reports must have arrived, since each leaves its own copy and the second visit
            // needs the two of them.
            ASSERT_TRUE(spinUntil([&] {
                return first.summaryMode() == QLatin1String("data") && first.chartMode() == QLatin1String("data");
            }));
            EXPECT_FALSE(first.summaryCaption().value("text").toString().startsWith(QStringLiteral("Offline")));
            EXPECT_TRUE(first.chartCaption().isEmpty()) << "fresh revenue has no caption under the chart";
        }
        // Disposed before the same file is opened again, so that the second visit finds what was
        // stored on disk and nothing kept in memory.
        c->dispose();
        // Three hours later, so the copies are clearly older than the visit that shows them.
        now = now.addSecs(3 * 3600);
        online = k.online;
        api.answer = k.answer;
        // The first visit's requests are dropped, so the count further down holds only those of
        // the second.
        api.requests.clear();
        // Opened on the same path. SetUp() cannot be used for this, since it would start a new and
        // empty database.
        auto again = db::AppDatabase::open(dbPath);
        database = again.get();
        // Built anew because the old repository refers to the database that was just disposed.
        repository = std::make_shared<ReportsRepository>(
            api, *database, [this] { return online; }, [this] { return now; });
        const frame::GymContext gym = kEnglishGym;
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider, std::move(again)),
            frame::overrideWith(reportsRepositoryProvider,
                                [this](frame::ProviderContainer&) {
                                    return std::make_unique<ReportsRepositoryHolder>(
                                        ReportsRepositoryHolder{repository});
                                }),
            frame::overrideWith(
                deviceClockProvider,
                [this](frame::ProviderContainer&) { return std::make_unique<DeviceClock>([this] { return now; }); }),
            frame::overrideWith(frame::gymContextProvider, [gym](frame::ProviderContainer&) {
                return std::make_unique<frame::Computed<frame::GymContext>>([gym] { return gym; },
                                                                            std::initializer_list<frame::Notifier*>{});
            })});
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));

        AccountsScreenController accounts;
        accounts.attach(*c);
        ASSERT_TRUE(spinUntil([&] {
            return accounts.summaryMode() == QLatin1String("data") && accounts.chartMode() == QLatin1String("data");
        }));
        // Counts requests to every path, so an extra report asked for here would fail the case
        // too.
        EXPECT_EQ(api.requests.size(), k.requests) << api.requests.join(", ").toStdString();
        const QVariantMap caption = accounts.summaryCaption();
        EXPECT_TRUE(caption.value("text").toString().startsWith(QStringLiteral("Offline — last updated ")))
            << caption.value("text").toString().toStdString();
        EXPECT_EQ(caption.value("color").toString(), QStringLiteral("warning"));
        EXPECT_EQ(accounts.profit().value("headline").toMap().value("label").toString(), QStringLiteral("Net loss"));
        // Unlike on the first visit, where fresh revenue left this caption empty.
        EXPECT_TRUE(accounts.chartCaption().value("text").toString().startsWith(QStringLiteral("Offline")))
            << "a saved revenue copy says so under the chart";
    }
}

// ---- Against the development server's seeded gym ----------------------------------

template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

using Fields = std::map<std::string, std::string>;

// A fortnight of March 2026 whose figures are known, and three members of today: one
// ends in three days, one has not come for twenty, one came yesterday.
devserver::DevConfig seededGym()
{
    // The figures under test have fixed dates in March 2026, while the members for the lists use
    // times relative to now. The lists look at the present day, so fixed dates there would stop
    // matching.
    devserver::DevConfig config;
    config.gym.name = "Screens Gym";
    config.gym.slug = "screens-gym";
    config.gym.timezone = "Asia/Damascus";
    config.gym.currency = "SYP";
    // SetUp() logs in with this phone number and password, so a change here has to be made there
    // too.
    config.users.push_back({"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
    auto add = [&](const char* table, Fields f) { config.seeds.push_back({table, std::move(f)}); };
    add("plans", {{"id", "1"},
                  {"name", "Monthly"},
                  {"type", "membership"},
                  {"duration_days", "30"},
                  {"price", "250000"},
                  {"currency", "SYP"},
                  {"audience", "all"}});
    add("plans", {{"id", "2"},
                  {"name", "Day"},
                  {"type", "daily"},
                  {"duration_days", "1"},
                  {"price", "30000"},
                  {"currency", "SYP"},
                  {"audience", "all"}});
    add("members", {{"id", "m1"}, {"name", "Rami"}, {"gender", "m"}, {"joined_at", "2026-03-02T10:00:00Z"}});
    add("members", {{"id", "m4"}, {"name", "Ends soon"}, {"gender", "m"}, {"joined_at", "now-20d"}});
    add("members", {{"id", "m5"}, {"name", "Stays away"}, {"gender", "f"}, {"joined_at", "now-30d"}});
    // Price paid and list price are the same for each subscription, so none of them counts as sold
    // at a custom price.
    auto subscription = [&](const char* id, const char* member, const char* from, const char* to) {
        add("subscriptions", {{"id", id},
                              {"member_id", member},
                              {"plan_id", "1"},
                              {"price_paid", "250000"},
                              {"list_price", "250000"},
                              {"currency", "SYP"},
                              {"status", "active"},
                              {"starts_at", from},
                              {"ends_at", to}});
    };
    subscription("s1", "m1", "2026-03-02T10:00:00Z", "2026-04-01T10:00:00Z");
    // Three days ahead is within the seven-day window of the expiring list; the next one, sixty
    // days ahead, stays out of it.
    subscription("s4", "m4", "now-27d", "now+3d");
    subscription("s5", "m5", "now-30d", "now+60d");
    add("payments", {{"id", "p1"},
                     {"subscription_id", "s1"},
                     {"amount", "250000"},
                     {"currency", "SYP"},
                     {"paid_at", "2026-03-02T10:00:00Z"},
                     {"performed_by", "1"}});
    // The four entries get the ids d1 to d4, and their payments pd1 to pd4, so a payment can be
    // traced to its entry.
    int n = 0;
    for (const char* at :
         {"2026-03-05T07:00:00Z", "2026-03-10T07:00:00Z", "2026-03-12T07:00:00Z", "2026-03-13T07:00:00Z"}) {
        const std::string id = "d" + std::to_string(++n);
        // The phone number is the same each time, so the guest report must join the four entries
        // into one guest with 4 visits.
        add("daily_entries", {{"id", id},
                              {"plan_id", "2"},
                              {"amount", "30000"},
                              {"currency", "SYP"},
                              {"entered_at", at},
                              {"guest_phone", "+963900000001"},
                              {"guest_name", "Guest"},
                              {"guest_gender", "f"},
                              {"performed_by", "1"}});
        // Each entry needs its own payment of the same amount, so that revenue and guest total
        // agree: 4 × 30000 = 120000.
        add("payments", {{"id", "p" + id},
                         {"daily_entry_id", id},
                         {"amount", "30000"},
                         {"currency", "SYP"},
                         {"paid_at", at},
                         {"performed_by", "1"}});
    }
    add("expenses", {{"id", "e1"},
                     {"amount", "100000"},
                     {"category", "rent"},
                     {"currency", "SYP"},
                     {"spent_at", "2026-03-05T10:00:00Z"},
                     {"performed_by", "1"}});
    // Let in at the door: only an allowed check-in is a visit.
    add("checkins",
        {{"id", "c1"}, {"member_id", "m1"}, {"checked_in_at", "2026-03-05T07:00:00Z"}, {"result", "allowed"}});
    // Yesterday's visit keeps this member off the inactive list, while the twenty days of the next
    // one are beyond its threshold of 14.
    add("checkins", {{"id", "c4"}, {"member_id", "m4"}, {"checked_in_at", "now-1d"}, {"result", "allowed"}});
    add("checkins", {{"id", "c5"}, {"member_id", "m5"}, {"checked_in_at", "now-20d"}, {"result", "allowed"}});
    return config;
}

class SeededGymScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<devserver::DevServer>(seededGym(), dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free one, so test runs side by side do not collide. The
        // number it returns is what the client's address is built from.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen() blocks until stop() is called, hence the thread. Binding comes first, so the
        // port is already known when the client is made.
        thread = std::thread([this] { server->listen(); });
        auto http = client();
        // The client asks for the token at each request, so the one stored here is used from the
        // next request on, without making a new client.
        token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
        auto owned = db::AppDatabase::open(dir.filePath("desk.sqlite"));
        database = owned.get();
        // The repository keeps referring to the client and the database after both are moved into
        // the container. Moving a unique_ptr leaves the object where it is, so the references hold
        // until the container is disposed. The clock is the real one, to fit seeds relative to
        // now.
        repository = std::make_shared<ReportsRepository>(
            *http, *database, [] { return true; }, [] { return QDateTime::currentDateTimeUtc(); });
        const frame::GymContext gym = kEnglishGym;
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider, std::move(owned)),
            frame::overrideWithObject(server::apiClientProvider, std::unique_ptr<server::ApiClient>(std::move(http))),
            frame::overrideWith(reportsRepositoryProvider,
                                [this](frame::ProviderContainer&) {
                                    return std::make_unique<ReportsRepositoryHolder>(
                                        ReportsRepositoryHolder{repository});
                                }),
            frame::overrideWith(frame::gymContextProvider, [gym](frame::ProviderContainer&) {
                return std::make_unique<frame::Computed<frame::GymContext>>([gym] { return gym; },
                                                                            std::initializer_list<frame::Notifier*>{});
            })});
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
    }
    void TearDown() override
    {
        c->dispose();  // the client's open connection would hold the server's stop
        // Let go before the server stops, since the client and the database it refers to went with
        // the container.
        repository.reset();
        server->stop();
        // A thread that is still joinable when destroyed ends the whole program. The check covers
        // a SetUp() that stopped before the thread was started.
        if (thread.joinable()) thread.join();
    }

    std::unique_ptr<server::HttpApiClient> client()
    {
        server::ApiClientConfig config;
        config.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        // The same device id as in the login above.
        config.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        config.appVersion = QStringLiteral("1.0.0");
        config.languageCode = [] { return QStringLiteral("en"); };
        // Reads the fixture's member at call time. It is empty during the login and set for
        // everything after it.
        config.token = [this] { return readyValue(token); };
        config.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(config));
    }

    QStringList titles(ReportPageController& page)
    {
        // Answers come over a real connection, so the limit is set high. If the wait runs out, the
        // titles are those shown so far and the caller's comparison fails.
        spinUntil([&] { return page.mode() != QLatin1String("loading"); }, 10000);
        QStringList out;
        for (const QVariant& row : shownRows(page)) out << row.toMap().value("title").toString();
        return out;
    }

    QTemporaryDir dir;
    // Declared before the thread, so it is destroyed after it and the thread never runs on a
    // server that is gone.
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    db::AppDatabase* database = nullptr;
    std::shared_ptr<ReportsRepository> repository;
    std::unique_ptr<frame::ProviderContainer> c;
};

TEST_F(SeededGymScreens, TheSummaryAndTheListsShowTheSeededFigures)
{
    // Set before attaching, so the first load already covers the fortnight of the fixed seeds and
    // not the current month.
    c->read(reportPeriodProvider).setCustom(QDate(2026, 3, 1), QDate(2026, 3, 14));
    AccountsScreenController accounts;
    accounts.attach(*c);
    ASSERT_TRUE(spinUntil([&] { return accounts.summaryMode() != QLatin1String("loading"); }, 10000));
    ASSERT_EQ(accounts.summaryMode(), QStringLiteral("data"))
        << accounts.summaryError().value("text").toString().toStdString();
    const QVariantMap profit = accounts.profit();
    const auto money = [](qint64 amount) { return kEnglishGym.formatMoney(amount, QStringLiteral("SYP")); };
    // Revenue 250000 + 4 × 30000, less the 100000 of rent.
    EXPECT_EQ(profit.value("headline").toMap().value("value").toString(), money(270000));
    EXPECT_EQ(profit.value("headline").toMap().value("label").toString(), QStringLiteral("Net profit"));
    // The card's rows of tiles are flattened into one list, so the comparison below also fixes
    // their order: four amounts, then four counts.
    QStringList values;
    for (const QVariant& row : profit.value("rows").toList()) {
        for (const QVariant& tile : row.toList()) values << tile.toMap().value("value").toString();
    }
    EXPECT_EQ(values, (QStringList{money(250000), money(120000), money(370000), money(100000), QStringLiteral("1"),
                                   QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_TRUE(accounts.summaryCaption().value("text").toString().startsWith(QStringLiteral("Updated ")));
    EXPECT_FALSE(accounts.showCurrencyChips()) << "only the gym's currency on this desk";

    ReportPageController expiring;
    expiring.attach(*c);
    expiring.setPage(QStringLiteral("expiring"));
    // This list goes by today and not by the chosen period, so the member seeded three days ahead
    // appears although the report period is in March 2026.
    EXPECT_EQ(titles(expiring), QStringList{QStringLiteral("Ends soon")});
    EXPECT_EQ(shownRows(expiring).first().toMap().value("trailing").toString(), QStringLiteral("3 days left"));
    EXPECT_EQ(shownRows(expiring).first().toMap().value("route").toString(), QStringLiteral("/members/m4"));
    // A pull to refresh keeps the server's rows and tells the time of the new answer.
    expiring.refresh();
    ASSERT_TRUE(spinUntil([&] { return !expiring.refreshing(); }, 10000));
    // The wait in titles() ends at once here, because a refresh leaves the mode on rows.
    EXPECT_EQ(titles(expiring), QStringList{QStringLiteral("Ends soon")});
    EXPECT_EQ(expiring.caption().value("text").toString(), QStringLiteral("Updated Just now"));

    ReportPageController inactive;
    inactive.attach(*c);
    inactive.setPage(QStringLiteral("inactive"));
    // Only the member last seen twenty days ago. The other recent member came yesterday and must
    // not be listed.
    EXPECT_EQ(titles(inactive), QStringList{QStringLiteral("Stays away")});

    // Set directly to the month of the seeded entries, as its first day, which is the form this
    // provider holds. It has to come before setPage(), so that the first load is for March 2026.
    c->read(guestsMonthProvider).setState(QDate(2026, 3, 1));
    ReportPageController guests;
    guests.attach(*c);
    guests.setPage(QStringLiteral("guests"));
    EXPECT_EQ(titles(guests), QStringList{QStringLiteral("Guest")});
    // Only the end of the line is compared: four visits joined into one row with their sum, 4 ×
    // 30000 = 120000.
    EXPECT_TRUE(shownRows(guests)
                    .first()
                    .toMap()
                    .value("subtitle")
                    .toString()
                    .endsWith(QStringLiteral("4 visits · Paid ") + money(120000)));
}

}  // namespace accounts_screens_test
