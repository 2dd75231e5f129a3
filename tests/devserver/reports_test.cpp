// The development server's reports against a seeded gym whose every figure is worked out
// by hand below: reversals, refused check-ins, two currencies, a sale that starts a month
// after it was paid, custom prices.
#include "running_server.h"

#include "app/server/api_error.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QTemporaryDir>
#include <QTimeZone>
#include <nlohmann/json.hpp>

using namespace korvane;
using korvane::test::await;
using korvane::test::ready;
using server::ApiErrorCode;

namespace {

using Fields = std::map<std::string, std::string>;

// Syria keeps UTC+3 all year: 21:30 UTC is already the next day at the gym. Account 1 is
// the owner, 2 the staff member.
//
// Payments (SYP unless said), with their day at the gym:
//   p1  +250000 sale s1 (plan 1)              03-02  owner
//   p2  +600000 sale s2 (plan 3, custom)      03-03  staff
//   p3  +250000 sale s3 (plan 1)              03-05  staff   12:00Z
//   p4  -250000 reversal of p3                03-05  owner   15:00Z
//   p10 +200000 sale s8 (plan 1, custom; starts 04-01)  03-05  owner  09:00Z
//   p5   +30000 drop-in d1 (plan 2, P1)       03-05  staff   06:00Z
//   p6   +25000 drop-in d2 (plan 4, P2)       03-06  staff   (03-05 21:30Z)
//   p7    +1000 USD drop-in d3 (P1)           03-05  staff   08:00Z
//   p8   +30000 drop-in d4 (P1)               03-10  staff
//   p9   +30000 drop-in d5 (P1)               03-12  staff
//   p11  +30000 drop-in d6 (P1)               03-14  staff   07:00Z
//   p12  -30000 reversal of p11               03-14  owner   08:00Z
//   p13  +30000 drop-in d7 (P1)               03-20  staff
// Expenses: e1 100000 SYP 03-05 10:00Z, e2 20000 SYP 03-20, e3 500 USD 03-05 11:00Z, all
// the owner's. Check-ins in March: c1 m1 03-05 and c2 m2 03-05 and c3 m1 03-06 allowed; c7 m3
// 03-05 refused (expired) and c8 m1 03-05 refused (upcoming).
devserver::DevConfig seededGym()
{
    devserver::DevConfig config;
    config.gym.name = "Report Gym";
    config.gym.slug = "report-gym";
    config.gym.timezone = "Asia/Damascus";
    config.gym.currency = "SYP";
    config.users.push_back({"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
    config.users.push_back({"Staff", "+963944000002", "staff", devserver::hashPassword("staff-pass-1", 1000), false});
    auto add = [&](const char* table, Fields f) { config.seeds.push_back({table, std::move(f)}); };
    auto plan = [&](const char* id, const char* type, const char* days, const char* price, const char* audience) {
        add("plans", {{"id", id},
                      {"name", std::string("Plan ") + id},
                      {"type", type},
                      {"duration_days", days},
                      {"price", price},
                      {"currency", "SYP"},
                      {"audience", audience}});
    };
    plan("1", "membership", "30", "250000", "all");
    plan("2", "daily", "1", "30000", "all");
    plan("3", "membership", "90", "650000", "female");
    plan("4", "daily", "1", "25000", "male");

    add("members", {{"id", "m1"}, {"name", "Rami"}, {"gender", "m"}, {"joined_at", "2026-03-02T10:00:00Z"}});
    add("members", {{"id", "m2"}, {"name", "Salma"}, {"gender", "f"}, {"joined_at", "2026-02-10T10:00:00Z"}});
    add("members", {{"id", "m3"}, {"name", "Omar"}, {"joined_at", "2026-03-05T12:00:00Z"}});
    auto sale = [&](const char* id, const char* member, const char* planId, const char* paid, const char* list,
                    const char* from, const char* to, const char* by) {
        add("subscriptions", {{"id", id},
                              {"member_id", member},
                              {"plan_id", planId},
                              {"price_paid", paid},
                              {"list_price", list},
                              {"currency", "SYP"},
                              {"starts_at", from},
                              {"ends_at", to},
                              {"performed_by", by}});
    };
    sale("s1", "m1", "1", "250000", "250000", "2026-03-02T10:00:00Z", "2026-04-01T10:00:00Z", "1");
    sale("s2", "m2", "3", "600000", "650000", "2026-03-03T09:00:00Z", "2026-06-01T09:00:00Z", "2");
    sale("s3", "m3", "1", "250000", "250000", "2026-03-05T12:00:00Z", "2026-04-04T12:00:00Z", "2");
    config.seeds.back().fields["status"] = "cancelled";
    // Paid on the 5th, starting on the 1st of April.
    sale("s8", "m1", "1", "200000", "250000", "2026-04-01T10:00:00Z", "2026-05-01T10:00:00Z", "1");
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
    // A reversal the original does not name: only the reversal says so.
    pay("p4", "subscription_id", "s3", "-250000", "SYP", "2026-03-05T15:00:00Z", "1");
    config.seeds.back().fields["reverses_payment_id"] = "p3";
    pay("p10", "subscription_id", "s8", "200000", "SYP", "2026-03-05T09:00:00Z", "1");
    pay("p5", "daily_entry_id", "d1", "30000", "SYP", "2026-03-05T06:00:00Z", "2");
    pay("p6", "daily_entry_id", "d2", "25000", "SYP", "2026-03-05T21:30:00Z", "2");
    pay("p7", "daily_entry_id", "d3", "1000", "USD", "2026-03-05T08:00:00Z", "2");
    pay("p8", "daily_entry_id", "d4", "30000", "SYP", "2026-03-10T07:00:00Z", "2");
    pay("p9", "daily_entry_id", "d5", "30000", "SYP", "2026-03-12T07:00:00Z", "2");
    pay("p11", "daily_entry_id", "d6", "30000", "SYP", "2026-03-14T07:00:00Z", "2");
    config.seeds.back().fields["reversed_by_payment_id"] = "p12";
    pay("p12", "daily_entry_id", "d6", "-30000", "SYP", "2026-03-14T08:00:00Z", "1");
    config.seeds.back().fields["reverses_payment_id"] = "p11";
    pay("p13", "daily_entry_id", "d7", "30000", "SYP", "2026-03-20T07:00:00Z", "2");
    auto entry = [&](const char* id, const char* planId, const char* amount, const char* currency, const char* at,
                     const char* phone, const char* gender) {
        add("daily_entries", {{"id", id},
                              {"plan_id", planId},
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
    entry("d6", "2", "30000", "SYP", "2026-03-14T07:00:00Z", "+963900000001", "f");
    entry("d7", "2", "30000", "SYP", "2026-03-20T07:00:00Z", "+963900000001", "f");
    auto expense = [&](const char* id, const char* amount, const char* currency, const char* at) {
        add("expenses", {{"id", id},
                         {"amount", amount},
                         {"category", "rent"},
                         {"currency", currency},
                         {"spent_at", at},
                         {"performed_by", "1"}});
    };
    expense("e1", "100000", "SYP", "2026-03-05T10:00:00Z");
    expense("e2", "20000", "SYP", "2026-03-20T10:00:00Z");
    expense("e3", "500", "USD", "2026-03-05T11:00:00Z");
    auto checkin = [&](const char* id, const char* member, const char* at, const char* result) {
        add("checkins", {{"id", id}, {"member_id", member}, {"checked_in_at", at}, {"result", result}});
    };
    checkin("c1", "m1", "2026-03-05T07:00:00Z", "allowed");
    checkin("c2", "m2", "2026-03-05T08:00:00Z", "allowed");
    checkin("c3", "m1", "2026-03-06T07:00:00Z", "allowed");
    checkin("c7", "m3", "2026-03-05T13:00:00Z", "expired");
    checkin("c8", "m1", "2026-03-05T06:30:00Z", "upcoming");

    // Today's members: one ends in three days, one has not come for twenty, one renewed,
    // one was only turned away at the door.
    add("members", {{"id", "m4"}, {"name", "Ends soon"}, {"gender", "m"}, {"joined_at", "now-20d"}});
    add("members", {{"id", "m5"}, {"name", "Stays away"}, {"gender", "f"}, {"joined_at", "now-30d"}});
    add("members", {{"id", "m6"}, {"name", "Renewed"}, {"gender", "m"}, {"joined_at", "now-30d"}});
    add("members", {{"id", "m7"}, {"name", "Turned away"}, {"gender", "f"}, {"joined_at", "now-30d"}});
    auto running = [&](const char* id, const char* member, const char* from, const char* to) {
        sale(id, member, "1", "250000", "250000", from, to, "1");
    };
    running("s4", "m4", "now-27d", "now+3d");
    running("s5", "m5", "now-30d", "now+60d");
    running("s6", "m6", "now-28d", "now+2d");
    running("s7", "m6", "now+2d", "now+32d");
    running("s9", "m7", "now-10d", "now+50d");
    checkin("c4", "m4", "now-1d", "allowed");
    checkin("c5", "m5", "now-20d", "allowed");
    checkin("c6", "m6", "now-2d", "allowed");
    checkin("c10", "m7", "now-1d", "frozen");
    return config;
}

class DevServerReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start(config(), dir.filePath("dev.sqlite")));
        api = server.client(QStringLiteral("desk-1"), [this] { return ready(token); });
        token = await(api->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
    }
    void TearDown() override
    {
        api.reset();
        server.stop();
    }
    virtual devserver::DevConfig config() { return seededGym(); }

    // The answer as sent, for what the desk's reader does not keep (the order of keys).
    nlohmann::ordered_json rawGet(const std::string& pathAndQuery)
    {
        httplib::Client http("127.0.0.1", server.port());
        const auto res = http.Get("/api/v1" + pathAndQuery, {{"Authorization", "Bearer " + token->toStdString()}});
        EXPECT_TRUE(res && res->status == 200) << pathAndQuery;
        return res ? nlohmann::ordered_json::parse(res->body, nullptr, false) : nlohmann::ordered_json();
    }
    ApiErrorCode failureOf(const std::function<QCoro::Task<void>()>& call)
    {
        try {
            await(call());
        } catch (const server::ApiException& e) {
            return e.code();
        }
        ADD_FAILURE() << "the request was answered";
        return ApiErrorCode::server;
    }

    QTemporaryDir dir;
    test::RunningServer server;
    std::optional<QString> token;
    std::unique_ptr<server::HttpApiClient> api;
};

TEST_F(DevServerReports, SummaryByPeriodAndCurrency)
{
    const struct {
        const char *currency, *from, *to;
        server::RevenueTotals revenue;
        qint64 expenses, net, active, newMembers, checkins, entries;
    } cases[] = {
        // Subscriptions 250000 + 600000 + 250000 - 250000 + 200000; daily 30000 + 25000 +
        // 30000 + 30000 + 30000 - 30000. Check-ins c1, c2, c3: the two refused ones are no
        // visits. Entries d1 to d6, whatever their currency.
        {"SYP", "2026-03-01", "2026-03-14", {1050000, 115000, 1165000}, 100000, 1065000, 2, 2, 3, 6},
        {"USD", "2026-03-01", "2026-03-14", {0, 1000, 1000}, 500, 500, 2, 2, 3, 6},
        // 21:30 UTC on the 5th is the 6th at the gym.
        {"SYP", "2026-03-06", "2026-03-06", {0, 25000, 25000}, 0, 25000, 2, 0, 1, 1},
        // The drop-in of the 14th and its reversal cancel out.
        {"SYP", "2026-03-14", "2026-03-14", {0, 0, 0}, 0, 0, 2, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.from + " " + c.to);
        const auto s = await(api->summaryReport(c.currency, c.from, c.to));
        EXPECT_EQ(s.currency, QString::fromLatin1(c.currency));
        EXPECT_EQ(s.revenue, c.revenue);
        EXPECT_EQ(s.expensesTotal, c.expenses);
        EXPECT_EQ(s.net, c.net);
        EXPECT_EQ(s.activeMembers, c.active);
        EXPECT_EQ(s.newMembers, c.newMembers);
        EXPECT_EQ(s.checkins, c.checkins);
        EXPECT_EQ(s.dailyEntriesCount, c.entries);
    }

    const auto s = await(api->summaryReport("SYP", "2026-03-01", "2026-03-14"));
    // Active m1 (m) and m2 (f); new m1 (m) and m3 (not set).
    EXPECT_EQ(s.membersByGender, (server::MembersByGender{{1, 1, 0}, {1, 0, 1}}));
    // Allowed check-ins only: m1 twice, m2 once; m3's refusal is not attendance.
    EXPECT_EQ(s.checkinsByGender, (server::GenderCount{2, 1, 0}));
    EXPECT_EQ(s.dailyEntriesByGender, (server::GenderCount{1, 5, 0}));
    // Plans for everyone: 250000 + 250000 - 250000 + 200000 + 30000 + 30000 + 30000 + 30000
    // - 30000; women's plan 600000; men's drop-in 25000.
    EXPECT_EQ(s.revenueByAudience, (server::RevenueByAudience{540000, 600000, 25000}));
}

TEST_F(DevServerReports, RevenuePointsByDayMonthAndYear)
{
    const auto days = await(api->revenueReport("SYP", "2026-03-01", server::ReportGranularity::day, "2026-03-14"));
    ASSERT_EQ(days.points.size(), 14);
    EXPECT_EQ(days.currency, QStringLiteral("SYP"));
    const server::RevenuePoint expectedDays[] = {{"2026-03-01", 0, 0, 0, 0},
                                                 {"2026-03-02", 250000, 0, 0, 250000},
                                                 {"2026-03-03", 600000, 0, 0, 600000},
                                                 {"2026-03-04", 0, 0, 0, 0},
                                                 // 250000 - 250000 + 200000 of sales, 30000 of drop-ins, 100000 spent.
                                                 {"2026-03-05", 200000, 30000, 100000, 130000},
                                                 {"2026-03-06", 0, 25000, 0, 25000},
                                                 {"2026-03-10", 0, 30000, 0, 30000},
                                                 {"2026-03-12", 0, 30000, 0, 30000},
                                                 {"2026-03-14", 0, 0, 0, 0}};
    for (const auto& p : expectedDays) {
        const auto found = std::find_if(days.points.begin(), days.points.end(),
                                        [&](const server::RevenuePoint& d) { return d.period == p.period; });
        ASSERT_NE(found, days.points.end()) << p.period.toStdString();
        EXPECT_EQ(*found, p);
    }
    EXPECT_EQ(days.points[13].period, "2026-03-14");

    const server::RevenuePoint march{"2026-03", 1050000, 145000, 120000, 1075000};
    const auto months = await(api->revenueReport("SYP", "2026-02-01", server::ReportGranularity::month, "2026-03-31"));
    EXPECT_EQ(months.points, (QList<server::RevenuePoint>{{"2026-02", 0, 0, 0, 0}, march}));
    const auto years = await(api->revenueReport("SYP", "2025-01-01", server::ReportGranularity::year, "2026-12-31"));
    EXPECT_EQ(years.points,
              (QList<server::RevenuePoint>{{"2025", 0, 0, 0, 0}, {"2026", 1050000, 145000, 120000, 1075000}}));
    const auto usd = await(api->revenueReport("USD", "2026-03-05", server::ReportGranularity::day, "2026-03-05"));
    EXPECT_EQ(usd.points, (QList<server::RevenuePoint>{{"2026-03-05", 0, 1000, 500, 500}}));
}

// A range the granularity cannot draw is refused before any row is read: at most 366 days,
// 120 months or 50 years.
TEST_F(DevServerReports, RevenueRangesHaveALimitPerGranularity)
{
    const struct {
        server::ReportGranularity granularity;
        const char *from, *to;
        qsizetype points;  // 0: refused
    } cases[] = {
        {server::ReportGranularity::day, "2025-03-01", "2026-03-01", 366},
        {server::ReportGranularity::day, "2025-02-28", "2026-03-01", 0},
        {server::ReportGranularity::month, "2017-01-31", "2026-12-01", 120},
        {server::ReportGranularity::month, "2016-12-31", "2026-12-01", 0},
        {server::ReportGranularity::year, "1977-12-31", "2026-01-01", 50},
        {server::ReportGranularity::year, "1976-12-31", "2026-01-01", 0},
        {server::ReportGranularity::year, "0001-01-01", "9999-12-31", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        if (c.points == 0) {
            EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> {
                          co_await api->revenueReport("SYP", c.from, c.granularity, c.to);
                      }),
                      ApiErrorCode::validationFailed);
        } else {
            EXPECT_EQ(await(api->revenueReport("SYP", c.from, c.granularity, c.to)).points.size(), c.points);
        }
    }
}

// Every part of the day's total is there, per currency: sales, drop-ins and reversals make
// "income", expenses go out, and income - expenses = total = the sum of the entries.
TEST_F(DevServerReports, CashBookAddsUpPerCurrency)
{
    struct Entry {
        server::CashBookType type;
        qint64 amount;
        qint64 by;
        const char* ref;
    };
    using T = server::CashBookType;
    const struct {
        const char *currency, *date;
        std::vector<Entry> entries;
        qint64 income, expenses, total;
        std::vector<std::pair<std::string, qint64>> byUser;  // in the server's order
    } cases[] = {
        {"SYP",
         "2026-03-05",
         {{T::dailyEntry, 30000, 2, "p5"},
          {T::subscription, 200000, 1, "p10"},
          {T::expense, -100000, 1, "e1"},
          {T::subscription, 250000, 2, "p3"},
          {T::reversal, -250000, 1, "p4"}},
         230000,
         100000,
         130000,
         {{"2", 280000}, {"1", -150000}}},
        {"USD",
         "2026-03-05",
         {{T::dailyEntry, 1000, 2, "p7"}, {T::expense, -500, 1, "e3"}},
         1000,
         500,
         500,
         {{"2", 1000}, {"1", -500}}},
        {"SYP",
         "2026-03-14",
         {{T::dailyEntry, 30000, 2, "p11"}, {T::reversal, -30000, 1, "p12"}},
         0,
         0,
         0,
         {{"2", 30000}, {"1", -30000}}},
        {"SYP", "2026-03-04", {}, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.date);
        const auto b = await(api->cashBookReport(c.currency, c.date));
        EXPECT_EQ(b.date, QString::fromLatin1(c.date));
        EXPECT_EQ(b.currency, QString::fromLatin1(c.currency));
        ASSERT_EQ(b.entries.size(), static_cast<qsizetype>(c.entries.size()));
        qint64 sum = 0;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const server::CashBookEntry& e = b.entries[static_cast<qsizetype>(i)];
            EXPECT_EQ(e.type, c.entries[i].type) << i;
            EXPECT_EQ(e.amount, c.entries[i].amount) << i;
            EXPECT_EQ(e.performedBy, c.entries[i].by) << i;
            EXPECT_EQ(e.ref, QString::fromLatin1(c.entries[i].ref)) << i;
            sum += e.amount;
        }
        EXPECT_EQ(b.income, c.income);
        EXPECT_EQ(b.expenses, c.expenses);
        EXPECT_EQ(b.total, c.total);
        EXPECT_EQ(*b.income - *b.expenses, b.total);
        EXPECT_EQ(sum, b.total);

        const auto raw = rawGet(std::string("/reports/cash-book?date=") + c.date + "&currency=" + c.currency);
        std::vector<std::pair<std::string, qint64>> byUser;
        for (const auto& [user, amount] : raw["meta"]["by_user"].items())
            byUser.emplace_back(user, amount.get<qint64>());
        EXPECT_EQ(byUser, c.byUser);
    }
}

TEST_F(DevServerReports, FrequentGuestsCountPaidVisitsInTheAskedCurrency)
{
    const struct {
        const char *currency, *month;
        QList<server::FrequentGuest> guests;
    } cases[] = {
        // P1 came d1, d4, d5, d7 in pounds (120000); d6 was paid back and d3 was in dollars.
        {"SYP", "2026-03", {{"+963900000001", QStringLiteral("Guest"), 4, 120000}}},
        {"USD", "2026-03", {}},
        {"SYP", "2026-02", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.month);
        const auto report = await(api->frequentGuestsReport(c.currency, c.month));
        EXPECT_EQ(report.month, QString::fromLatin1(c.month));
        EXPECT_EQ(report.currency, QString::fromLatin1(c.currency));
        EXPECT_EQ(report.guests, c.guests);
    }
}

// A sale belongs to the day it was paid for, not the day it starts.
TEST_F(DevServerReports, CustomPricesByTheDayOfTheSale)
{
    const struct {
        const char *from, *to;
        QStringList ids;  // the latest sale first
    } cases[] = {
        {"2026-03-01", "2026-03-14", {"s8", "s2"}},
        {"2026-03-05", "2026-03-05", {"s8"}},
        {"2026-03-04", "2026-03-04", {}},
        {"2026-04-01", "2026-04-30", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        QStringList ids;
        for (const auto& s : await(api->customPricesReport(c.from, c.to))) ids << s.id;
        EXPECT_EQ(ids, c.ids);
    }
    const auto rows = await(api->customPricesReport("2026-03-01", "2026-03-14"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].memberId, "m1");
    EXPECT_EQ(rows[0].pricePaid, 200000);
    EXPECT_EQ(rows[0].listPrice, 250000);
    EXPECT_TRUE(rows[0].isCustomPrice);
    EXPECT_EQ(rows[0].performedBy, 1);
    // Its month has passed since: the server settled its status.
    EXPECT_EQ(rows[0].status, server::SubscriptionStatus::expired);
    EXPECT_EQ(rows[1].memberId, "m2");
    EXPECT_EQ(rows[1].pricePaid, 600000);
    EXPECT_EQ(rows[1].listPrice, 650000);
    EXPECT_TRUE(rows[1].isCustomPrice);
    EXPECT_EQ(rows[1].performedBy, 2);
}

TEST_F(DevServerReports, ExpiringAndInactiveMembers)
{
    const auto idsOf = [](const QList<server::ReportMember>& members) {
        QStringList ids;
        for (const auto& m : members)
            ids << m.id + QLatin1Char(':') + m.currentSubscription.value_or(server::ReportSubscription{}).id;
        return ids;
    };
    // m6 renewed before the end; m4 did not.
    EXPECT_EQ(idsOf(await(api->expiringMembersReport())), QStringList{"m4:s4"});
    // m7 was only turned away at the door: a refusal is no visit.
    EXPECT_EQ(idsOf(await(api->inactiveMembersReport())), (QStringList{"m5:s5", "m7:s9"}));
}

TEST_F(DevServerReports, OnlyTheOwnerAndOnlyReadableQueries)
{
    token = await(api->login({"desk-2", "DESK", "windows", "1.0.0"}, "staff-pass-1", "+963944000002")).token;
    const std::function<QCoro::Task<void>()> calls[] = {
        [&]() -> QCoro::Task<void> { co_await api->summaryReport("SYP", "2026-03-01", "2026-03-14"); },
        [&]() -> QCoro::Task<void> {
            co_await api->revenueReport("SYP", "2026-03-01", server::ReportGranularity::day, "2026-03-14");
        },
        // Even a query that does not read tells staff nothing but "forbidden".
        [&]() -> QCoro::Task<void> {
            co_await api->revenueReport("SYP", "0001-01-01", server::ReportGranularity::day, "9999-12-31");
        },
        [&]() -> QCoro::Task<void> { co_await api->cashBookReport("SYP", "2026-03-05"); },
        [&]() -> QCoro::Task<void> { co_await api->frequentGuestsReport("SYP", "2026-03"); },
        [&]() -> QCoro::Task<void> { co_await api->customPricesReport("2026-03-01", "2026-03-14"); },
        [&]() -> QCoro::Task<void> { co_await api->expiringMembersReport(); },
        [&]() -> QCoro::Task<void> { co_await api->inactiveMembersReport(); },
    };
    for (const auto& call : calls) EXPECT_EQ(failureOf(call), ApiErrorCode::forbidden);

    token = await(api->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
    const std::pair<const char*, const char*> refused[] = {
        {"2026-03-14", "2026-03-01"}, {"2026-3-1", "2026-03-14"}, {"2026-03-01", "2026-02-30"}};
    for (const auto& [from, to] : refused) {
        EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { co_await api->summaryReport("SYP", from, to); }),
                  ApiErrorCode::validationFailed)
            << from << " " << to;
    }
}

// The shipped configuration's demo gym, with this test's passwords.
class DemoGymReports : public DevServerReports {
protected:
    devserver::DevConfig config() override
    {
        auto c = devserver::loadConfig(qEnvironmentVariable("KORVANE_SOURCE_DIR").toStdString()
                                       + "/tools/devserver/devserver.ini");
        for (auto& u : c.users) u.passwordHash = devserver::hashPassword(u.role + "-pass-1", 1000);
        return c;
    }
};

TEST_F(DemoGymReports, TheDemoOwnerHasFiguresInTwoCurrencies)
{
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Damascus")).date();
    const QString from = today.addDays(-7).toString(Qt::ISODate);
    const QString to = today.toString(Qt::ISODate);
    const auto syp = await(api->summaryReport("SYP", from, to));
    EXPECT_EQ(syp.revenue, (server::RevenueTotals{250000, 30000, 280000}));
    EXPECT_EQ(syp.expensesTotal, 15000);
    EXPECT_EQ(syp.checkins, 1);
    const auto usd = await(api->summaryReport("USD", from, to));
    EXPECT_EQ(usd.revenue, (server::RevenueTotals{0, 1000, 1000}));

    // The seeded sale is the staff member's (account 2), the expense the owner's (1).
    const QString saleDay = today.addDays(-5).toString(Qt::ISODate);
    const auto book = await(api->cashBookReport("SYP", saleDay));
    ASSERT_EQ(book.entries.size(), 1);
    EXPECT_EQ(book.entries[0].performedBy, 2);
    EXPECT_EQ(book.entries[0].type, server::CashBookType::subscription);
}

}  // namespace
