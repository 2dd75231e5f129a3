// The development server's reports against a seeded gym whose every figure is known.
#include "app/server/api_client.h"
#include "app/server/api_error.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTimeZone>

#include <thread>

using namespace korvane;
using korvane::test::await;
using server::ApiErrorCode;

namespace {

// Gives back a value already in hand as a QCoro task, which is the form the client's deviceId and
// token callbacks return. The argument is taken by value so the coroutine frame keeps its own
// copy; a reference could be dangling by the time the task is awaited.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

using Fields = std::map<std::string, std::string>;

// Syria keeps UTC+3 all year: 21:30 UTC is already the next day at the gym.
devserver::DevConfig seededGym()
{
    // Every figure the tests below expect is worked out from these rows, so adding or changing a
    // row means recomputing the totals. The March 2026 rows have fixed dates, while the last group
    // is dated relative to the present.
    devserver::DevConfig config;
    config.gym.name = "Report Gym";
    config.gym.slug = "report-gym";
    config.gym.timezone = "Asia/Damascus";
    config.gym.currency = "SYP";
    // The rows below name users as "1" and "2" in performed_by, matching the order of these two
    // entries: owner first, staff second. The cash book's per-user sums rest on that order.
    config.users.push_back({"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
    config.users.push_back({"Staff", "+963944000002", "staff", devserver::hashPassword("staff-pass-1", 1000), false});
    auto add = [&](const char* table, Fields f) { config.seeds.push_back({table, std::move(f)}); };
    // The four plans cover the audiences all, female and male, each with its own takings, so the
    // split of revenue by audience has three different non-zero figures.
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
    add("plans", {{"id", "3"},
                  {"name", "Ladies"},
                  {"type", "membership"},
                  {"duration_days", "90"},
                  {"price", "650000"},
                  {"currency", "SYP"},
                  {"audience", "female"}});
    add("plans", {{"id", "4"},
                  {"name", "Men day"},
                  {"type", "daily"},
                  {"duration_days", "1"},
                  {"price", "25000"},
                  {"currency", "SYP"},
                  {"audience", "male"}});

    add("members", {{"id", "m1"}, {"name", "Rami"}, {"gender", "m"}, {"joined_at", "2026-03-02T10:00:00Z"}});
    add("members", {{"id", "m2"}, {"name", "Salma"}, {"gender", "f"}, {"joined_at", "2026-02-10T10:00:00Z"}});
    // Omar has no gender on purpose: he is the one new member who lands in the third gender count.
    add("members", {{"id", "m3"}, {"name", "Omar"}, {"joined_at", "2026-03-05T12:00:00Z"}});
    add("subscriptions", {{"id", "s1"},
                          {"member_id", "m1"},
                          {"plan_id", "1"},
                          {"price_paid", "250000"},
                          {"list_price", "250000"},
                          {"currency", "SYP"},
                          {"status", "active"},
                          {"starts_at", "2026-03-02T10:00:00Z"},
                          {"ends_at", "2026-04-01T10:00:00Z"}});
    // The only subscription sold below its list price, 600000 against 650000, which makes it the
    // single row of the custom prices report.
    add("subscriptions", {{"id", "s2"},
                          {"member_id", "m2"},
                          {"plan_id", "3"},
                          {"price_paid", "600000"},
                          {"list_price", "650000"},
                          {"currency", "SYP"},
                          {"status", "active"},
                          {"starts_at", "2026-03-03T09:00:00Z"},
                          {"ends_at", "2026-06-01T09:00:00Z"},
                          {"performed_by", "2"}});
    // A cancelled subscription keeps its member out of the active count, although its dates cover
    // the fortnight. Its payment p3 is undone by p4, so it adds nothing to net revenue either.
    add("subscriptions", {{"id", "s3"},
                          {"member_id", "m3"},
                          {"plan_id", "1"},
                          {"price_paid", "250000"},
                          {"list_price", "250000"},
                          {"currency", "SYP"},
                          {"status", "cancelled"},
                          {"starts_at", "2026-03-05T12:00:00Z"},
                          {"ends_at", "2026-04-04T12:00:00Z"}});
    // The name of the linking column is passed in, so one helper writes both subscription payments
    // and daily entry payments.
    auto pay = [&](const char* id, const char* link, const char* linkId, const char* amount, const char* currency,
                   const char* at, const char* by) {
        add("payments", {{"id", id},
                         {link, linkId},
                         {"amount", amount},
                         {"currency", currency},
                         {"paid_at", at},
                         {"performed_by", by}});
    };
    pay("p1", "subscription_id", "s1", "250000", "SYP", "2026-03-02T10:00:00Z", "1");
    pay("p2", "subscription_id", "s2", "600000", "SYP", "2026-03-03T09:00:00Z", "2");
    pay("p3", "subscription_id", "s3", "250000", "SYP", "2026-03-05T12:00:00Z", "2");
    // Written out by hand because a reversal carries reverses_payment_id as well. The amount is
    // negative, so a plain sum over payments cancels p3: 250000 − 250000 = 0.
    add("payments", {{"id", "p4"},
                     {"subscription_id", "s3"},
                     {"reverses_payment_id", "p3"},
                     {"amount", "-250000"},
                     {"currency", "SYP"},
                     {"paid_at", "2026-03-05T15:00:00Z"},
                     {"performed_by", "1"}});
    pay("p5", "daily_entry_id", "d1", "30000", "SYP", "2026-03-05T06:00:00Z", "2");
    // With the gym three hours ahead, 21:30 UTC on the 5th is 00:30 on the 6th, so this payment
    // belongs to the 6th in the daily figures and is missing from the cash book of the 5th.
    pay("p6", "daily_entry_id", "d2", "25000", "SYP", "2026-03-05T21:30:00Z", "2");
    // The one payment in dollars. It must stay out of every SYP sum, yet its entry d3 still counts
    // as a visit.
    pay("p7", "daily_entry_id", "d3", "1000", "USD", "2026-03-05T08:00:00Z", "2");
    pay("p8", "daily_entry_id", "d4", "30000", "SYP", "2026-03-10T07:00:00Z", "2");
    pay("p9", "daily_entry_id", "d5", "30000", "SYP", "2026-03-12T07:00:00Z", "2");
    // Each entry repeats the amount, currency and time of its payment (d1 with p5, d2 with p6 and
    // so on). Keep the pairs in step, since reports on takings and reports on visits are checked
    // against the same rows.
    auto entry = [&](const char* id, const char* plan, const char* amount, const char* currency, const char* at,
                     const char* phone, const char* gender) {
        add("daily_entries", {{"id", id},
                              {"plan_id", plan},
                              {"amount", amount},
                              {"currency", currency},
                              {"entered_at", at},
                              {"guest_phone", phone},
                              {"guest_name", "Guest"},
                              {"guest_gender", gender},
                              {"performed_by", "2"}});
    };
    entry("d1", "2", "30000", "SYP", "2026-03-05T06:00:00Z", "+963900000001", "f");
    entry("d2", "4", "25000", "SYP", "2026-03-05T21:30:00Z", "+963900000002", "m");
    entry("d3", "2", "1000", "USD", "2026-03-05T08:00:00Z", "+963900000001", "f");
    entry("d4", "2", "30000", "SYP", "2026-03-10T07:00:00Z", "+963900000001", "f");
    entry("d5", "2", "30000", "SYP", "2026-03-12T07:00:00Z", "+963900000001", "f");
    add("expenses", {{"id", "e1"},
                     {"amount", "100000"},
                     {"category", "rent"},
                     {"currency", "SYP"},
                     {"spent_at", "2026-03-05T10:00:00Z"},
                     {"performed_by", "1"}});
    // Falls after the fortnight but still in March: the summary to the 14th expects 100000 in
    // expenses, the March point 120000.
    add("expenses", {{"id", "e2"},
                     {"amount", "20000"},
                     {"category", "water"},
                     {"currency", "SYP"},
                     {"spent_at", "2026-03-20T10:00:00Z"},
                     {"performed_by", "1"}});
    add("checkins", {{"id", "c1"}, {"member_id", "m1"}, {"checked_in_at", "2026-03-05T07:00:00Z"}});
    add("checkins", {{"id", "c2"}, {"member_id", "m2"}, {"checked_in_at", "2026-03-05T08:00:00Z"}});
    add("checkins", {{"id", "c3"}, {"member_id", "m1"}, {"checked_in_at", "2026-03-06T07:00:00Z"}});

    // Today's members: one ends in three days, one has not come for twenty, one renewed.
    add("members", {{"id", "m4"}, {"name", "Ends soon"}, {"gender", "m"}, {"joined_at", "now-20d"}});
    add("members", {{"id", "m5"}, {"name", "Stays away"}, {"gender", "f"}, {"joined_at", "now-30d"}});
    add("members", {{"id", "m6"}, {"name", "Renewed"}, {"gender", "m"}, {"joined_at", "now-30d"}});
    // These subscriptions get no matching payments, so they leave the revenue figures alone
    // whatever the present date is.
    auto running = [&](const char* id, const char* member, const char* from, const char* to) {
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
    running("s4", "m4", "now-27d", "now+3d");
    running("s5", "m5", "now-30d", "now+60d");
    // This one ends even sooner than s4, but s7 begins at the moment it ends. That renewal is what
    // keeps m6 off the expiring list.
    running("s6", "m6", "now-28d", "now+2d");
    running("s7", "m6", "now+2d", "now+32d");
    add("checkins", {{"id", "c4"}, {"member_id", "m4"}, {"checked_in_at", "now-1d"}});
    add("checkins", {{"id", "c5"}, {"member_id", "m5"}, {"checked_in_at", "now-20d"}});
    add("checkins", {{"id", "c6"}, {"member_id", "m6"}, {"checked_in_at", "now-2d"}});
    return config;
}

// Runs a real server on its own thread for each test and talks to it over HTTP through the
// ordinary client. The work is done in SetUp rather than a constructor, because config() is
// virtual and a call from the base constructor would not reach a derived class's override.
class DevServerReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<devserver::DevServer>(config(), dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free one, so runs side by side do not collide. The result
        // has to be known before client() builds its base URL.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });
        api = client();
        // The login goes out while token is still empty; from here on the client's token callback
        // hands out the owner's token.
        token = await(api->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
    }
    void TearDown() override
    {
        api.reset();  // its open connection would hold the server's stop
        server->stop();
        // The thread is not joinable if SetUp gave up before starting it. Otherwise the join is
        // required, as destroying a joinable std::thread ends the program.
        if (thread.joinable()) thread.join();
    }
    virtual devserver::DevConfig config() { return seededGym(); }

    std::unique_ptr<server::HttpApiClient> client()
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        // Reads the fixture's token at the time of the call instead of copying it now, so a test
        // can change user by assigning to token while keeping the same client.
        c.token = [this] { return readyValue(token); };
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }

    // Declared first and therefore destroyed last: the directory with the SQLite file is removed
    // only after the server object is gone.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    std::unique_ptr<server::HttpApiClient> api;
};

// Both end dates are included. Money is filtered by currency, whereas visits are not: all five
// daily entries count, the dollar one too.
TEST_F(DevServerReports, SummaryOfTheSeededFortnight)
{
    const auto s = await(api->summaryReport("SYP", "2026-03-01", "2026-03-14"));
    EXPECT_EQ(s.currency, QStringLiteral("SYP"));
    // Subscriptions 250000 + 600000 + 250000 − 250000 (reversed); daily 30000 + 25000 + 30000 + 30000.
    EXPECT_EQ(s.revenue, (server::RevenueTotals{850000, 115000, 965000}));
    EXPECT_EQ(s.expensesTotal, 100000);
    EXPECT_EQ(s.net, 865000);
    // Active are m1 and m2, as m3's subscription is cancelled. New are m1 and m3, as m2 joined in
    // February.
    EXPECT_EQ(s.activeMembers, 2);
    EXPECT_EQ(s.newMembers, 2);
    EXPECT_EQ(s.checkins, 3);
    EXPECT_EQ(s.dailyEntriesCount, 5);
    // The counts run male, female, not given, first for active members and then for new ones: Rami
    // and Salma, then Rami and Omar.
    EXPECT_EQ(s.membersByGender, (server::MembersByGender{{1, 1, 0}, {1, 0, 1}}));
    EXPECT_EQ(s.checkinsByGender, (server::GenderCount{2, 1, 0}));
    EXPECT_EQ(s.dailyEntriesByGender, (server::GenderCount{1, 4, 0}));
    // For everyone: s1's 250000 plus three day passes of 30000 make 340000. Women's plans bring
    // 600000 and men's 25000, and the three parts add up to the total of 965000.
    EXPECT_EQ(s.revenueByAudience, (server::RevenueByAudience{340000, 600000, 25000}));

    const auto usd = await(api->summaryReport("USD", "2026-03-01", "2026-03-14"));
    EXPECT_EQ(usd.revenue, (server::RevenueTotals{0, 1000, 1000}));
    EXPECT_EQ(usd.net, 1000);

    // 21:30 UTC on the 5th is the 6th at the gym.
    const auto sixth = await(api->summaryReport("SYP", "2026-03-06", "2026-03-06"));
    EXPECT_EQ(sixth.revenue, (server::RevenueTotals{0, 25000, 25000}));
    EXPECT_EQ(sixth.checkins, 1);
}

// Periods without any money still get a point, so the series has no gaps: 14 days give 14 points,
// and February appears with zeros.
TEST_F(DevServerReports, RevenuePointsByDayAndByMonth)
{
    const auto days = await(api->revenueReport("SYP", "2026-03-01", server::ReportGranularity::day, "2026-03-14"));
    ASSERT_EQ(days.points.size(), 14);
    EXPECT_EQ(days.currency, QStringLiteral("SYP"));
    EXPECT_EQ(days.points[0], (server::RevenuePoint{"2026-03-01", 0, 0, 0, 0}));
    EXPECT_EQ(days.points[1], (server::RevenuePoint{"2026-03-02", 250000, 0, 0, 250000}));
    // On the 5th the subscription payment and its reversal cancel to 0, so the net is 30000 −
    // 100000 = −70000. The dollar payment of that day is left out.
    EXPECT_EQ(days.points[4], (server::RevenuePoint{"2026-03-05", 0, 30000, 100000, -70000}));
    EXPECT_EQ(days.points[5], (server::RevenuePoint{"2026-03-06", 0, 25000, 0, 25000}));
    EXPECT_EQ(days.points[13].period, "2026-03-14");

    const auto months = await(api->revenueReport("SYP", "2026-02-01", server::ReportGranularity::month, "2026-03-31"));
    ASSERT_EQ(months.points.size(), 2);
    EXPECT_EQ(months.points[0], (server::RevenuePoint{"2026-02", 0, 0, 0, 0}));
    // The whole month takes in both expenses, 100000 + 20000, hence 965000 − 120000 = 845000.
    EXPECT_EQ(months.points[1], (server::RevenuePoint{"2026-03", 850000, 115000, 120000, 845000}));
    const auto years = await(api->revenueReport("SYP", "2025-01-01", server::ReportGranularity::year, "2026-12-31"));
    ASSERT_EQ(years.points.size(), 2);
    EXPECT_EQ(years.points[1], (server::RevenuePoint{"2026", 850000, 115000, 120000, 845000}));
}

// The entries are expected in order of time, not of seeding: 06:00, 10:00, 12:00 and 15:00 UTC,
// although p5 was added after p3 and p4.
TEST_F(DevServerReports, CashBookOfOneDay)
{
    const auto b = await(api->cashBookReport("SYP", "2026-03-05"));
    EXPECT_EQ(b.date, "2026-03-05");
    EXPECT_EQ(b.currency, QStringLiteral("SYP"));
    // A fatal check, because the loop below indexes four entries.
    ASSERT_EQ(b.entries.size(), 4);
    const struct {
        server::CashBookType type;
        qint64 amount;
        const char* ref;
    } expected[] = {{server::CashBookType::dailyEntry, 30000, "p5"},
                    {server::CashBookType::expense, -100000, "e1"},
                    {server::CashBookType::subscription, 250000, "p3"},
                    {server::CashBookType::reversal, -250000, "p4"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.entries[i].type, expected[i].type) << i;
        EXPECT_EQ(b.entries[i].amount, expected[i].amount) << i;
        EXPECT_EQ(b.entries[i].ref, QString::fromLatin1(expected[i].ref)) << i;
    }
    EXPECT_EQ(b.total, -70000);
    // Income is 30000 + 250000 and leaves the reversal out, so income less expenses is not the
    // total: 280000 − 100000 − 250000 = −70000.
    EXPECT_EQ(b.income, 280000);
    EXPECT_EQ(b.expenses, 100000);
    // The owner recorded the rent and the reversal, −100000 − 250000; staff took 30000 + 250000.
    // The two sums add up to the day's total.
    EXPECT_EQ(b.byUser, (QMap<QString, qint64>{{"1", -350000}, {"2", 280000}}));
}

TEST_F(DevServerReports, GuestsCustomPricesExpiringAndInactive)
{
    const auto guests = await(api->frequentGuestsReport("SYP", "2026-03"));
    EXPECT_EQ(guests.month, "2026-03");
    // Four visits under one phone (one paid in dollars); the other phone came once.
    ASSERT_EQ(guests.guests.size(), 1);
    // The visit count includes the dollar entry, but the amount holds only the three SYP ones, 3 ×
    // 30000.
    EXPECT_EQ(guests.guests[0], (server::FrequentGuest{"+963900000001", QStringLiteral("Guest"), 4, 90000}));
    EXPECT_TRUE(await(api->frequentGuestsReport("SYP", "2026-02")).guests.isEmpty());

    const auto custom = await(api->customPricesReport("2026-03-01", "2026-03-14"));
    ASSERT_EQ(custom.size(), 1);
    EXPECT_EQ(custom[0].id, "s2");
    EXPECT_EQ(custom[0].memberId, "m2");
    EXPECT_EQ(custom[0].pricePaid, 600000);
    EXPECT_EQ(custom[0].listPrice, 650000);
    EXPECT_TRUE(custom[0].isCustomPrice);
    EXPECT_EQ(custom[0].performedBy, 2);

    const auto expiring = await(api->expiringMembersReport());
    ASSERT_EQ(expiring.size(), 1);
    EXPECT_EQ(expiring[0].id, "m4");
    EXPECT_EQ(expiring[0].name, "Ends soon");
    ASSERT_TRUE(expiring[0].currentSubscription);
    EXPECT_EQ(expiring[0].currentSubscription->id, "s4");

    // Only m5 is expected: the last check-in was twenty days ago, against one day for m4 and two
    // for m6.
    const auto inactive = await(api->inactiveMembersReport());
    ASSERT_EQ(inactive.size(), 1);
    EXPECT_EQ(inactive[0].id, "m5");
    EXPECT_EQ(inactive[0].currentSubscription->id, "s5");
}

TEST_F(DevServerReports, OnlyTheOwnerAndOnlyReadableQueries)
{
    token = await(api->login({"desk-2", "DESK", "windows", "1.0.0"}, "staff-pass-1", "+963944000002")).token;
    // Stored as functions so that each request starts inside the try block. The array also keeps
    // the lambdas alive while their coroutines run, which matters because a lambda coroutine
    // reaches its captures through the lambda object.
    const std::function<QCoro::Task<void>()> calls[] = {
        [&]() -> QCoro::Task<void> { co_await api->summaryReport("SYP", "2026-03-01", "2026-03-14"); },
        [&]() -> QCoro::Task<void> {
            co_await api->revenueReport("SYP", "2026-03-01", server::ReportGranularity::day, "2026-03-14");
        },
        [&]() -> QCoro::Task<void> { co_await api->cashBookReport("SYP", "2026-03-05"); },
        [&]() -> QCoro::Task<void> { co_await api->frequentGuestsReport("SYP", "2026-03"); },
        [&]() -> QCoro::Task<void> { co_await api->customPricesReport("2026-03-01", "2026-03-14"); },
        [&]() -> QCoro::Task<void> { co_await api->expiringMembersReport(); },
        [&]() -> QCoro::Task<void> { co_await api->inactiveMembersReport(); },
    };
    for (const auto& call : calls) {
        try {
            await(call());
            ADD_FAILURE() << "staff read a report";
        } catch (const server::ApiException& e) {
            EXPECT_EQ(e.code(), ApiErrorCode::forbidden);
        }
    }

    // Back to the owner, since staff would be refused with forbidden and the date checks would not
    // be what is tested.
    token = await(api->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
    // In turn: a range that runs backwards, a date without leading zeros, and a day that does not
    // exist.
    const std::pair<const char*, const char*> refused[] = {
        {"2026-03-14", "2026-03-01"}, {"2026-3-1", "2026-03-14"}, {"2026-03-01", "2026-02-30"}};
    for (const auto& [from, to] : refused) {
        try {
            await(api->summaryReport("SYP", from, to));
            ADD_FAILURE() << from << " " << to;
        } catch (const server::ApiException& e) {
            EXPECT_EQ(e.code(), ApiErrorCode::validationFailed) << from << " " << to;
        }
    }
}

// The shipped configuration's demo gym, with this test's passwords.
class DemoGymReports : public DevServerReports {
protected:
    devserver::DevConfig config() override
    {
        // KORVANE_SOURCE_DIR must point at the source tree; when it is unset the path starts at
        // the root directory and the file will not be found there.
        auto c = devserver::loadConfig(qEnvironmentVariable("KORVANE_SOURCE_DIR").toStdString()
                                       + "/tools/devserver/devserver.ini");
        const devserver::DevConfig ours = seededGym();
        // SetUp logs in with the seeded owner's phone and password, so the users of the loaded
        // file have to be replaced.
        c.users = ours.users;
        return c;
    }
};

TEST_F(DemoGymReports, TheDemoOwnerHasFiguresInTwoCurrencies)
{
    // The date is taken at the gym, not in UTC: from 21:00 UTC onwards the two differ by a day.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Damascus")).date();
    // Seven days back with both ends included makes a range of eight calendar days. The figures
    // below depend on what the demo configuration places in it, so a change to its recent rows
    // must be matched here.
    const QString from = today.addDays(-7).toString(Qt::ISODate);
    const QString to = today.toString(Qt::ISODate);
    const auto syp = await(api->summaryReport("SYP", from, to));
    EXPECT_EQ(syp.revenue, (server::RevenueTotals{250000, 30000, 280000}));
    EXPECT_EQ(syp.expensesTotal, 15000);
    EXPECT_EQ(syp.checkins, 1);
    const auto usd = await(api->summaryReport("USD", from, to));
    EXPECT_EQ(usd.revenue, (server::RevenueTotals{0, 1000, 1000}));
}

}  // namespace
